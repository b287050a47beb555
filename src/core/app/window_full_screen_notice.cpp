/*
 * Shows a line for a few seconds after the window enters full screen. Window reports and the timer
 * both go through set(), which calls `changed_` only when the visibility really flips.
 */
#include "core/app/window_full_screen_notice.h"

#include <glib/gi18n.h>

#include "base/utils/text_with.h"

namespace quill {

std::string WindowFullScreenNotice::textFor(const KeyBindings& keys) {
  const std::string key = keys.displayText(KeyCommand::fullScreen);
  if (key.empty()) return _("Full screen has no key: give it one in Settings, Keyboard");
  return textWith(_("Press %s to leave full screen"), key);
}

WindowFullScreenNotice::WindowFullScreenNotice(EventLoop& loop, std::function<void()> changed)
    : loop_(loop), changed_(std::move(changed)) {}

void WindowFullScreenNotice::windowFullScreen(bool fullScreen) {
  // A repeated report must not restart the timer, or the line would stay longer than kShownFor.
  if (fullScreen == fullScreen_) return;
  fullScreen_ = fullScreen;
  if (!fullScreen) {
    hideTimer_.reset();
    set(false);
    return;
  }
  hideTimer_ = loop_.startTimer(kShownFor, [this] { set(false); });
  set(true);
}

void WindowFullScreenNotice::set(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (changed_) changed_();
}

}  // namespace quill
