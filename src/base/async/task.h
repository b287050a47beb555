/*
 * Runs a coroutine at once up to its first suspension and keeps its result or exception in the
 * promise until the Task's owner takes it. Awaiting stores the waiter as the continuation, which
 * the final suspend point resumes. The frame has one owner: the Task while it exists, or the
 * coroutine itself once an unfinished Task has been dropped. Nothing here is locked, so a task
 * must be finished, awaited and dropped on one thread.
 */
#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace quill {

// An eagerly started coroutine. `co_await task` waits for it; dropping the Task without
// awaiting lets it run on by itself ("without waiting"), and its failure then reaches no one.
template <typename T = void>
class Task;

namespace detail {

// Suspending at the end keeps the frame, and the result in it, alive for the Task. A detached
// coroutine has no Task left, so it destroys its own frame, and promise must not be touched after
// that. Otherwise the waiter's handle is returned, which switches to it without growing the stack.
template <typename Promise>
struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
    Promise& promise = handle.promise();
    if (promise.detached) {
      handle.destroy();
      return std::noop_coroutine();
    }
    if (promise.continuation) return promise.continuation;
    return std::noop_coroutine();
  }
  void await_resume() const noexcept {}
};

struct PromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr failure;
  bool detached = false;

  std::suspend_never initial_suspend() const noexcept { return {}; }
  void unhandled_exception() noexcept { failure = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object();
  FinalAwaiter<Promise> final_suspend() const noexcept { return {}; }
  template <typename U>
  void return_value(U&& result) {
    value.emplace(std::forward<U>(result));
  }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object();
  FinalAwaiter<Promise> final_suspend() const noexcept { return {}; }
  void return_void() noexcept {}
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle handle) : handle_(handle) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      release();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { release(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool isReady() const { return handle_ && handle_.done(); }

  // The result of a finished task; rethrows its failure.
  decltype(auto) get() {
    if (!isReady()) throw std::logic_error("Task::get on a task that has not finished");
    return takeResult();
  }

  bool await_ready() const noexcept { return isReady(); }
  // There is one continuation slot, so a second awaiter would replace the first, which would then
  // never resume.
  void await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
  }
  decltype(auto) await_resume() { return takeResult(); }

 private:
  decltype(auto) takeResult() {
    promise_type& promise = handle_.promise();
    if (promise.failure) std::rethrow_exception(promise.failure);
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      // Yields an rvalue reference into the coroutine frame, so the result can be taken once and
      // must be moved out before the Task is destroyed.
      return std::move(*promise.value);
    }
  }

  void release() {
    if (!handle_) return;
    if (handle_.done()) {
      handle_.destroy();
    } else {
      // Still running: the coroutine frees itself when it ends.
      handle_.promise().detached = true;
    }
    handle_ = {};
  }

  Handle handle_;
};

namespace detail {
template <typename T>
Task<T> Promise<T>::get_return_object() {
  return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
// Defined after Task because constructing one needs the complete type.
inline Task<void> Promise<void>::get_return_object() {
  return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

}  // namespace quill
