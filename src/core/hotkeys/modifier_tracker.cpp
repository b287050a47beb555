/*
 * Turns one modifier key's downs and ups, plus the downs of other keys, into short press, long
 * press start and long press end callbacks. A press moves from idle to pressed, and from there
 * either the timer leads to longPressActive or another key leads to heldWithKeys. The release
 * picks its callback from the state reached and goes back to idle, so one press never gives both a
 * short and a long press.
 */
#include "core/hotkeys/modifier_tracker.h"

#include "base/utils/debug_log.h"

namespace quill {

std::string toString(ModifierState state) {
  switch (state) {
    case ModifierState::idle:
      return "ModifierState.idle";
    case ModifierState::pressed:
      return "ModifierState.pressed";
    case ModifierState::heldWithKeys:
      return "ModifierState.heldWithKeys";
    case ModifierState::longPressActive:
      return "ModifierState.longPressActive";
  }
  return {};
}

ModifierTracker::ModifierTracker(EventLoop& loop, std::int64_t shortPressMaxMs,
                                 std::int64_t longPressDelayMs, Callbacks callbacks)
    : loop_(loop),
      shortPressMaxMs_(shortPressMaxMs),
      longPressDelayMs_(longPressDelayMs),
      callbacks_(std::move(callbacks)) {}

void ModifierTracker::log(const std::string& message) const {
  debugLog("[Hotkeys][Modifier] " + message);
}

void ModifierTracker::handleModifierDown() {
  // A second down during the same press must not restart the measured time or the long press
  // delay.
  if (state_ != ModifierState::idle) {
    log("Modifier down ignored (state=" + toString(state_) + ")");
    return;
  }
  state_ = ModifierState::pressed;
  pressedAtUs_ = loop_.nowUs();
  otherKeyPressed_ = false;
  log("Modifier down -> pressed");
  longPressTimer_.reset();
  longPressTimer_ =
      loop_.startTimer(Milliseconds(longPressDelayMs_), [this] { onLongPressTimer(); });
}

void ModifierTracker::onLongPressTimer() {
  if (state_ != ModifierState::pressed || otherKeyPressed_) return;
  state_ = ModifierState::longPressActive;
  log("Long press start");
  if (callbacks_.onLongPressStart) callbacks_.onLongPressStart();
}

void ModifierTracker::handleOtherKeyDown() {
  // Once a long press has started, other keys leave it alone, so the release still calls
  // onLongPressEnd.
  if (state_ != ModifierState::pressed) return;
  longPressTimer_.reset();
  otherKeyPressed_ = true;
  state_ = ModifierState::heldWithKeys;
  log("Other key down -> heldWithKeys");
}

void ModifierTracker::handleModifierUp() {
  longPressTimer_.reset();
  log("Modifier up (state=" + toString(state_) +
      ", otherKey=" + (otherKeyPressed_ ? "true" : "false") + ")");
  if (state_ == ModifierState::longPressActive) {
    if (callbacks_.onLongPressEnd) callbacks_.onLongPressEnd();
  } else if (state_ == ModifierState::pressed && !otherKeyPressed_ && pressedAtUs_) {
    // Whole milliseconds, rounded down: 200999 µs counts as 200 ms and still passes a maximum of
    // 200.
    const std::int64_t heldMs = (loop_.nowUs() - *pressedAtUs_) / 1000;
    log("Short press duration " + std::to_string(heldMs) +
        "ms (max=" + std::to_string(shortPressMaxMs_) + ")");
    // The raw maximum: a negative one never gives a short press.
    if (heldMs <= shortPressMaxMs_ && callbacks_.onShortPress) callbacks_.onShortPress();
  }
  // Reset after the callbacks, so one that reads state() still sees the state the release ended.
  state_ = ModifierState::idle;
  pressedAtUs_.reset();
  otherKeyPressed_ = false;
}

void ModifierTracker::dispose() {
  longPressTimer_.reset();
}

}  // namespace quill
