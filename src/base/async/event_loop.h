#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace quill {

using Milliseconds = std::chrono::milliseconds;

// A scheduled callback. Destroying the handle cancels it.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void cancel() = 0;
  // True until a one-shot timer has fired or any timer was cancelled.
  virtual bool isActive() const = 0;
};

// The one loop everything runs on. The program uses GLib's main loop; tests use a virtual
// clock so that debounces and time-outs are exact and instant.
class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Runs the callback on a later turn of the loop, never inside this call.
  virtual void post(std::function<void()> callback) = 0;
  // A negative delay counts as zero: the callback runs on a later turn.
  virtual std::unique_ptr<Timer> startTimer(Milliseconds delay, std::function<void()> callback) = 0;
  virtual std::unique_ptr<Timer> startPeriodicTimer(Milliseconds interval,
                                                    std::function<void()> callback) = 0;
  // Wall-clock time since the Unix epoch.
  virtual std::int64_t nowUs() const = 0;
  std::int64_t nowMs() const { return nowUs() / 1000; }

  // `co_await loop.delay(ms)` resumes the coroutine after the delay.
  auto delay(Milliseconds duration) {
    struct Awaiter {
      EventLoop& loop;
      Milliseconds duration;
      std::unique_ptr<Timer> timer;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> handle) {
        timer = loop.startTimer(duration, [handle] { handle.resume(); });
      }
      void await_resume() noexcept {}
    };
    return Awaiter{*this, duration, nullptr};
  }

  // `co_await loop.nextTurn()` resumes the coroutine on a later turn of the loop.
  auto nextTurn() {
    struct Awaiter {
      EventLoop& loop;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> handle) {
        loop.post([handle] { handle.resume(); });
      }
      void await_resume() noexcept {}
    };
    return Awaiter{*this};
  }
};

}  // namespace quill
