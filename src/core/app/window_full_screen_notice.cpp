#include "core/app/window_full_screen_notice.h"

namespace quill {

WindowFullScreenNotice::WindowFullScreenNotice(EventLoop& loop, std::function<void()> changed)
    : loop_(loop), changed_(std::move(changed)) {}

void WindowFullScreenNotice::windowFullScreen(bool fullScreen) {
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
