#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "base/async/event_loop.h"

namespace quill {

// Cancels a stream listener when destroyed (or on cancel()).
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  ~Subscription() { cancel(); }
  void cancel() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }

 private:
  std::function<void()> cancel_;
};

// A broadcast stream. Events go to the listeners present when they are emitted, on a later
// turn of the loop; one post per event, so events of several streams on one loop arrive in the
// order they were emitted. An event emitted while nobody listens is lost.
template <typename T>
class EventStream {
 public:
  explicit EventStream(EventLoop& loop) : loop_(loop) {}
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;
  ~EventStream() { close(); }

  [[nodiscard]] Subscription listen(std::function<void(const T&)> onEvent) {
    if (closed_) return {};
    auto listener = std::make_shared<Listener>(Listener{std::move(onEvent), true});
    listeners_.push_back(listener);
    return Subscription([weak = std::weak_ptr<Listener>(listener)] {
      if (auto listener = weak.lock()) listener->active = false;
    });
  }

  void emit(T event) {
    std::erase_if(listeners_, [](const auto& listener) { return !listener->active; });
    if (closed_ || listeners_.empty()) return;
    loop_.post([listeners = listeners_, event = std::move(event)] {
      for (const auto& listener : listeners) {
        // A listener cancelled after the event was emitted does not get it.
        if (listener->active) listener->onEvent(event);
      }
    });
  }

  // Ends the stream: no listener hears anything more, also of events already emitted.
  void close() {
    closed_ = true;
    for (const auto& listener : listeners_) listener->active = false;
    listeners_.clear();
  }

  bool hasListeners() const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [](const auto& listener) { return listener->active; });
  }

 private:
  struct Listener {
    std::function<void(const T&)> onEvent;
    bool active;
  };

  EventLoop& loop_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  bool closed_ = false;
};

}  // namespace quill
