#pragma once

#include "base/async/event_loop.h"

namespace quill {

// EventLoop on the thread-default GLib main context. Posted work runs at default priority,
// above GTK's redraw, so channel traffic is handled before the next frame is drawn.
class GlibEventLoop final : public EventLoop {
 public:
  void post(std::function<void()> callback) override;
  std::unique_ptr<Timer> startTimer(Milliseconds delay, std::function<void()> callback) override;
  std::unique_ptr<Timer> startPeriodicTimer(Milliseconds interval,
                                            std::function<void()> callback) override;
  std::int64_t nowUs() const override;
};

}  // namespace quill
