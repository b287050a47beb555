#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "base/async/event_loop.h"

namespace quill {

// Quitting waits for the saves, but not for ever: a save stuck on a hung file system, or the
// user asking to quit a second time, ends the program without them (each logged).
class ExitDeadline {
 public:
  static constexpr std::chrono::milliseconds kPatience{30'000};

  ExitDeadline(EventLoop& loop, std::function<void()> quitNow)
      : loop_(loop), quitNow_(std::move(quitNow)) {}

  // The first request starts the wait; a later one quits at once.
  void exitRequested();
  // The saves are done: nothing left to cut short.
  void finished() { timer_.reset(); }

 private:
  void quitWithoutWaiting(const char* why);

  EventLoop& loop_;
  std::function<void()> quitNow_;
  std::unique_ptr<Timer> timer_;
  bool waiting_ = false;
};

}  // namespace quill
