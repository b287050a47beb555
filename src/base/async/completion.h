#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace quill {

// A value that arrives later from a callback (a GIO callback, a worker's result). One side
// resolves or fails it once; the other `co_await`s it.
template <typename T>
class Completion {
 public:
  Completion() : state_(std::make_shared<State>()) {}

  void resolve(T value) {
    if (state_->done) return;
    state_->value.emplace(std::move(value));
    finish();
  }
  void fail(std::exception_ptr failure) {
    if (state_->done) return;
    state_->failure = failure;
    finish();
  }
  bool isDone() const { return state_->done; }

  auto operator co_await() const {
    struct Awaiter {
      std::shared_ptr<State> state;
      bool await_ready() const noexcept { return state->done; }
      void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
      T await_resume() {
        if (state->failure) std::rethrow_exception(state->failure);
        return std::move(*state->value);
      }
    };
    return Awaiter{state_};
  }

 private:
  struct State {
    std::optional<T> value;
    std::exception_ptr failure;
    std::coroutine_handle<> waiter;
    bool done = false;
  };

  void finish() {
    state_->done = true;
    if (auto waiter = std::exchange(state_->waiter, nullptr)) waiter.resume();
  }

  std::shared_ptr<State> state_;
};

// For completions without a value.
struct Done {};

}  // namespace quill
