#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/async/event_loop.h"

namespace quill {

enum class ModifierState { idle, pressed, heldWithKeys, longPressActive };

// "ModifierState.pressed" and so on.
std::string toString(ModifierState state);

// Follows one press of the platform modifier: a short tap alone, a long hold alone, or a hold
// with other keys.
class ModifierTracker {
 public:
  struct Callbacks {
    std::function<void()> onShortPress;
    std::function<void()> onLongPressStart;
    std::function<void()> onLongPressEnd;
  };

  ModifierTracker(EventLoop& loop, std::int64_t shortPressMaxMs, std::int64_t longPressDelayMs,
                  Callbacks callbacks);

  ModifierState state() const { return state_; }

  void handleModifierDown();
  void handleModifierUp();
  void handleOtherKeyDown();
  void dispose();

 private:
  void log(const std::string& message) const;
  void onLongPressTimer();

  EventLoop& loop_;
  std::int64_t shortPressMaxMs_;
  std::int64_t longPressDelayMs_;
  Callbacks callbacks_;
  ModifierState state_ = ModifierState::idle;
  std::optional<std::int64_t> pressedAtUs_;
  bool otherKeyPressed_ = false;
  std::unique_ptr<Timer> longPressTimer_;
};

}  // namespace quill
