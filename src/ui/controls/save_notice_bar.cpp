/*
 * Shows the save tracker's current notice as a bar with a warning icon and a close button, hidden
 * while the notice text is empty. The close button changes the tracker, not the bar.
 */
#include "ui/controls/save_notice_bar.h"

#include <glib/gi18n.h>

#include "ui/controls/tooltip.h"

namespace quill {

SaveNoticeBar::SaveNoticeBar(SaveTracker& saves)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), saves_(saves) {
  add_css_class("quill-save-notice");
  icon_.set_from_icon_name("dialog-warning-symbolic");
  icon_.add_css_class("quill-save-notice-icon");
  message_.set_xalign(0);
  message_.set_hexpand(true);
  message_.set_wrap(true);
  message_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  close_.set_icon_name("window-close-symbolic");
  close_.add_css_class("flat");
  close_.set_valign(Gtk::Align::CENTER);
  close_.set_cursor("pointer");
  setTooltip(close_, _("Hide this notice"));
  close_.signal_clicked().connect([this] { saves_.dismissNotice(); });
  append(icon_);
  append(message_);
  append(close_);
  listener_ = saves_.addListener([this] { sync(); });
  // Shows a notice the tracker already held before this bar began to listen.
  sync();
}

SaveNoticeBar::~SaveNoticeBar() {
  // The listener captures this, so it must not outlive the bar.
  saves_.removeListener(listener_);
}

void SaveNoticeBar::sync() {
  const std::string text = saves_.notice();
  message_.set_text(text);
  set_visible(!text.empty());
}

}  // namespace quill
