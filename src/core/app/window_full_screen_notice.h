#pragma once

#include <glib/gi18n.h>
#include <functional>
#include <memory>
#include <string>

#include "base/async/event_loop.h"
#include "core/hotkeys/key_bindings.h"

namespace quill {

// The line that tells, once each time the window goes full screen, how to leave it: the bars
// may be hidden and there are no window buttons there, so nothing else on screen says.
class WindowFullScreenNotice {
 public:
  static constexpr Milliseconds kShownFor{4000};
  static constexpr const char* kText = N_("Press F11 to leave full screen");
  // The line with the full-screen key in force.
  static std::string textFor(const KeyBindings& keys);

  WindowFullScreenNotice(EventLoop& loop, std::function<void()> changed);

  // What the window reports, repeated reports included.
  void windowFullScreen(bool fullScreen);
  bool shown() const { return shown_; }

 private:
  void set(bool shown);

  EventLoop& loop_;
  std::function<void()> changed_;
  bool fullScreen_ = false;
  bool shown_ = false;
  std::unique_ptr<Timer> hideTimer_;
};

}  // namespace quill
