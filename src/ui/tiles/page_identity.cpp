/*
 * Shows a page's icon and title, each hidden when there is nothing to show, and hides the whole
 * box when both are. show() decodes the icon through showIcon, which remembers the last text in
 * shownIcon_.
 */
#include "ui/tiles/page_identity.h"

#include <gdkmm/texture.h>
#include <glib.h>

#include "base/utils/debug_log.h"

namespace quill {
namespace {

constexpr int kTitleChars = 24;

}  // namespace

PageIdentity::PageIdentity() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 4) {
  add_css_class("quill-page-identity");
  set_valign(Gtk::Align::CENTER);
  icon_.set_pixel_size(16);
  icon_.set_visible(false);
  title_.add_css_class("quill-page-title");
  title_.set_ellipsize(Pango::EllipsizeMode::END);
  title_.set_max_width_chars(kTitleChars);
  title_.set_width_chars(6);
  title_.set_single_line_mode(true);
  title_.set_visible(false);
  append(icon_);
  append(title_);
}

void PageIdentity::show(const std::string& faviconBase64, const std::string& title,
                        bool roomForTitle) {
  showIcon(faviconBase64);
  // The text is kept up to date even when there is no room, so only the visibility depends on the
  // width.
  if (std::string(title_.get_text()) != title) title_.set_text(title);
  title_.set_visible(roomForTitle && !title.empty());
  set_visible(icon_.get_visible() || title_.get_visible());
}

void PageIdentity::showIcon(const std::string& faviconBase64) {
  if (faviconBase64 == shownIcon_) return;
  // Remembered before decoding, so an icon that cannot be read is tried and logged once, not at
  // each refresh.
  shownIcon_ = faviconBase64;
  if (faviconBase64.empty()) {
    icon_.clear();
    icon_.set_visible(false);
    return;
  }
  gsize size = 0;
  guchar* data = g_base64_decode(faviconBase64.c_str(), &size);
  // Glib::Bytes::create copies the data, so the decoded buffer can be freed right after.
  auto bytes = Glib::Bytes::create(data, size);
  g_free(data);
  try {
    icon_.set(Gdk::Texture::create_from_bytes(bytes));
    icon_.set_visible(true);
  } catch (const Glib::Error& error) {
    // The page's icon, in whatever shape it came: the tile shows none.
    debugLog("[Tiles] A page's icon could not be read: " + std::string(error.what()));
    // Drops the previous page's icon, which would otherwise stay in the image.
    icon_.clear();
    icon_.set_visible(false);
  }
}

}  // namespace quill
