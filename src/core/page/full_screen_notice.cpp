#include "core/page/full_screen_notice.h"
#include "base/utils/text_with.h"

#include <glib.h>
#include <glib/gi18n.h>

namespace quill {

FullScreenNotice::FullScreenNotice(EventLoop& loop, std::function<void()> changed)
    : loop_(loop), changed_(std::move(changed)) {}

// The host alone, without the user name a page may put before it or the port after it, in
// its ASCII form (look-alike letters of other scripts show as such); an address without a host
// (a local file, data) names no site.
std::string FullScreenNotice::textFor(const std::string& pageUrl) {
  std::string site = _("This page");
  if (GUri* uri = g_uri_parse(pageUrl.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    const char* host = g_uri_get_host(uri);
    gchar* ascii = host && *host ? g_hostname_to_ascii(host) : nullptr;
    if (ascii) {
      gchar* lower = g_ascii_strdown(ascii, -1);
      site = lower;
      g_free(lower);
    }
    g_free(ascii);
    g_uri_unref(uri);
  }
  return textWith(_("%s is full screen \u00b7 Press Esc to exit"), site);
}

void FullScreenNotice::show(const std::string& pageUrl) {
  text_ = textFor(pageUrl);
  showFor();
}

void FullScreenNotice::pointerAtTopEdge() {
  if (!text_.empty()) showFor();
}

void FullScreenNotice::end() {
  text_.clear();
  hideTimer_.reset();
  set({});
}

void FullScreenNotice::showFor() {
  hideTimer_ = loop_.startTimer(kShownFor, [this] { set({}); });
  set(text_);
}

void FullScreenNotice::set(std::string text) {
  if (text == shown_) return;
  shown_ = std::move(text);
  if (changed_) changed_();
}

}  // namespace quill
