/*
 * Turns key events into browser actions. Key presses are matched against fixed keys, then the
 * configured bindings, and last the digits held with the platform modifier; presses and releases
 * of the modifier itself go to a tracker whose callbacks just log. Digits form a sequence: one
 * digit focuses a tile, and a second within the time limit moves the first tile to that place.
 * moveFromIndex_, focusApplied_ and two timers hold that sequence between events. dispose()
 * detaches the object from the keyboard and stops its timers.
 */
#include "core/hotkeys/hotkey_manager.h"

#include <map>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"

namespace quill {
namespace {

// 0 means "no digit", so callers can test the result directly; the 0 key itself is therefore not a
// tile digit.
int digitOf(const std::string& label) {
  // Main-row digits only; the keypad's keys are labelled "KP_1" and so on.
  if (label.size() == 1 && label[0] >= '1' && label[0] <= '9') return label[0] - '0';
  return 0;
}

}  // namespace

HotkeyManager::HotkeyManager(const HotkeyTargets& targets, HotkeyConfig config)
    : targets_(targets),
      config_(config),
      modifierTracker_(targets.loop, config.shortPressMaxMs, config.longPressDelayMs,
                       {[this] { log("Short press: ignored (use Cmd/Ctrl+E)"); },
                        [this] { log("Long press start: no action"); },
                        [this] { log("Long press end: no action"); }}) {
  // The handler captures `this` and stays registered until dispose() removes it.
  keyHandlerId_ =
      targets_.keyboard.addHandler([this](const KeyEvent& event) { return keyHandler(event); });
}

HotkeyManager::~HotkeyManager() {
  dispose();
}

void HotkeyManager::log(const std::string& message) const {
  debugLog("[Hotkeys] " + message);
}

bool HotkeyManager::keyHandler(const KeyEvent& event) {
  switch (event.type) {
    case KeyEvent::Type::down:
      return handleKeyDown(event);
    case KeyEvent::Type::up:
      return handleKeyUp(event);
    // Repeats do nothing, so holding a key down runs its command once.
    case KeyEvent::Type::repeat:
      return false;
  }
  return false;
}

// Returns true when the key led to an action here. The order matters: keys that work without the
// modifier come first, before the early return that drops plain typing.
bool HotkeyManager::handleKeyDown(const KeyEvent& event) {
  if (!config_.enabled) {
    log("KeyDown ignored (hotkeys disabled)");
    return false;
  }
  const bool control = targets_.keyboard.isModifierPressed();
  if (!control && isAddressFieldKey(event)) return runCommand(KeyCommand::addressField);
  if (!control && isNavigationKeyWithoutControl(event)) return runCommandWithoutControl(event);
  const std::optional<KeyCommand> command = commandOf(event, control);
  if (!control && command) return runCommand(*command);
  // Keys without the modifier are text someone types (addresses, names, passwords): they
  // never reach the log, only commands and the modifier itself do.
  const bool modifier = isPlatformModifierLabel(event.label);
  if (!modifier && !control) {
    log("KeyDown ignored (modifier not held)");
    return false;
  }
  log("KeyDown " + event.label + " (label=" + event.label + ", physical=null, character=" +
      event.character + ", synthesized=" + (event.synthesized ? "true" : "false") + ")");
  if (modifier) {
    log("Modifier down detected");
    modifierTracker_.handleModifierDown();
    return false;
  }
  // The tracker hears of any other key pressed with the modifier, even one without a command, and
  // before the command runs.
  modifierTracker_.handleOtherKeyDown();
  // A command that belongs to another class makes runCommand return false, and the key goes on to
  // the digit check.
  if (command && runCommand(*command)) return true;
  // Control+Alt with a digit shows a workspace; a tile's digit is Control's alone.
  if (const int digit = digitOf(event.label); digit && !event.alt) {
    log("Digit key: " + std::to_string(digit));
    return handleDigitKey(digit);
  }
  return false;
}

// Shift with one of these Control keys runs it as without, unless the shifted key holds a
// command of its own.
std::optional<KeyCommand> HotkeyManager::commandOf(const KeyEvent& event, bool control) const {
  const KeyBindings& bindings = targets_.keyboard.bindings();
  if (const auto command = bindings.commandOf(event, control)) return command;
  // The exact combination has been tried above; the fallback applies just to Control with Shift.
  if (!control || !event.shift) return std::nullopt;
  KeyEvent unshifted = event;
  unshifted.shift = false;
  const auto command = bindings.commandOf(unshifted, control);
  const KeyAccelerator shifted{event.label, true, true, event.alt};
  // With Control+Shift+X pressed and a command on Control+X, that command runs, but if holderOf
  // finds a holder for Control+Shift+X the result is empty.
  if (!command || bindings.holderOf(shifted, *command)) return std::nullopt;
  return command;
}

// The commands of other classes (the find bar's, the workspaces') are left to them.
bool HotkeyManager::runCommand(KeyCommand command) {
  BrowserController& browser = targets_.browserController;
  switch (command) {
    case KeyCommand::newTile:
      log("Action: open tile");
      runWithoutWaiting(browser.openTile(), "Opening a tile");
      return true;
    case KeyCommand::reopenClosedTile:
      log("Action: reopen closed tile");
      if (targets_.onReopenClosedTile) targets_.onReopenClosedTile();
      return true;
    case KeyCommand::closeTile:
      log("Action: close tile");
      runWithoutWaiting(browser.closeTile(), "Closing the tile");
      return true;
    case KeyCommand::cycleLayout:
      log("Action: cycle layout");
      targets_.layoutManager.cycleLayout();
      if (targets_.onLayoutCycled) targets_.onLayoutCycled();
      return true;
    case KeyCommand::reload:
      log("Action: reload tile");
      runWithoutWaiting(browser.reload(), "Reloading the tile");
      return true;
    case KeyCommand::reloadBypassingCache:
      log("Action: reload tile bypassing the cache");
      runWithoutWaiting(browser.reloadBypassingCache(), "Reloading the tile bypassing the cache");
      return true;
    case KeyCommand::goBack:
      log("Action: go back");
      runWithoutWaiting(browser.goBack(), "Going back");
      return true;
    case KeyCommand::goForward:
      log("Action: go forward");
      runWithoutWaiting(browser.goForward(), "Going forward");
      return true;
    case KeyCommand::toggleBars:
      log("Action: toggle bars");
      targets_.uiVisibility.toggleBarsVisibility();
      return true;
    case KeyCommand::help:
      log("Action: open help");
      if (targets_.onOpenHelp) targets_.onOpenHelp();
      return true;
    case KeyCommand::settings:
      log("Action: open settings");
      if (targets_.onOpenSettings) targets_.onOpenSettings();
      return true;
    case KeyCommand::historyView:
      log("Action: open history");
      if (targets_.onOpenHistory) targets_.onOpenHistory();
      return true;
    case KeyCommand::addressField:
      log("Action: focus address field");
      if (targets_.onFocusAddressField) targets_.onFocusAddressField();
      return true;
    default:
      return false;
  }
}

// Relies on isNavigationKeyWithoutControl having accepted the event: whatever is neither F5 nor
// Left goes forward, so a key added to that check needs a branch here.
bool HotkeyManager::runCommandWithoutControl(const KeyEvent& event) {
  BrowserController& browser = targets_.browserController;
  if (event.label == "F5") {
    log("Action: reload tile");
    runWithoutWaiting(browser.reload(), "Reloading the tile");
  } else if (event.label == "Left") {
    log("Action: go back");
    runWithoutWaiting(browser.goBack(), "Going back");
  } else {
    log("Action: go forward");
    runWithoutWaiting(browser.goForward(), "Going forward");
  }
  return true;
}

// Returns false in all cases: releases are observed for the tracker, not claimed.
bool HotkeyManager::handleKeyUp(const KeyEvent& event) {
  if (!config_.enabled) {
    log("KeyUp ignored (hotkeys disabled)");
  } else if (isPlatformModifierLabel(event.label)) {
    log("Modifier up detected");
    modifierTracker_.handleModifierUp();
  }
  return false;
}

// Passes on modifier changes reported from outside the app's own key events. Only a repeated press
// is filtered out; a release goes through whatever the keyboard's state is.
void HotkeyManager::handleNativeModifier(bool isDown) {
  if (!config_.enabled) return;
  // The app saw this press itself.
  if (isDown && targets_.keyboard.isModifierPressed()) return;
  log(std::string("Native modifier ") + (isDown ? "down" : "up"));
  if (isDown) {
    modifierTracker_.handleModifierDown();
  } else {
    modifierTracker_.handleModifierUp();
  }
}

// Digits are 1-based, tile indexes 0-based. Pressing 2 stores index 1; pressing 5 before the move
// timeout calls moveTile(1, 4) and focuses index 4. With the default times tile 2 gets the focus
// after 150 ms, and the second digit can still follow until 500 ms.
bool HotkeyManager::handleDigitKey(int digit) {
  if (moveFromIndex_) {
    log("Move tile: " + std::to_string(*moveFromIndex_ + 1) + " -> " + std::to_string(digit));
    targets_.tileManager.moveTile(*moveFromIndex_, digit - 1);
    targets_.tileManager.switchToIndex(digit - 1);
    // Forgets the starting tile, so a third digit begins a new sequence instead of moving again.
    clearMoveSequence();
    return true;
  }
  moveFromIndex_ = digit - 1;
  focusApplied_ = false;
  log("Start digit sequence from " + std::to_string(digit) + " (focus " +
      std::to_string(config_.focusSequenceTimeoutMs) + "ms, move " +
      std::to_string(config_.moveSequenceTimeoutMs) + "ms)");
  moveTimer_.reset();
  focusTimer_.reset();
  focusTimer_ = targets_.loop.startTimer(Milliseconds(config_.focusSequenceTimeoutMs),
                                         [this] { onFocusTimeout(); });
  moveTimer_ = targets_.loop.startTimer(Milliseconds(config_.moveSequenceTimeoutMs),
                                        [this] { onMoveTimeout(); });
  return true;
}

void HotkeyManager::onFocusTimeout() {
  if (!moveFromIndex_ || focusApplied_) return;
  log("Focus timeout -> focus tile " + std::to_string(*moveFromIndex_ + 1));
  targets_.tileManager.switchToIndex(*moveFromIndex_);
  // moveFromIndex_ is kept: the focus has been given, but a second digit may still turn the
  // sequence into a move.
  focusApplied_ = true;
}

void HotkeyManager::onMoveTimeout() {
  // Matters when the configured focus time is longer than the move time, which nothing prevents.
  // With 600 and 500 ms the focus timer has not fired yet, and clearing the sequence cancels it,
  // so the focus is given here.
  if (moveFromIndex_ && !focusApplied_) {
    log("Move timeout -> focus tile " + std::to_string(*moveFromIndex_ + 1));
    targets_.tileManager.switchToIndex(*moveFromIndex_);
  }
  clearMoveSequence();
}

void HotkeyManager::clearMoveSequence() {
  // Logs just when there is something to clear; the resets below do no harm on an idle sequence.
  if (moveFromIndex_ || moveTimer_) {
    log("Clear move sequence (from=" +
        (moveFromIndex_ ? std::to_string(*moveFromIndex_ + 1) : std::string("-")) + ")");
  }
  moveTimer_.reset();
  focusTimer_.reset();
  moveFromIndex_.reset();
  focusApplied_ = false;
}

// Runs twice for an object replaced by refreshHotkeys, once from there and once from the
// destructor. Resetting keyHandlerId_ keeps the second call from removing the handler again.
void HotkeyManager::dispose() {
  moveTimer_.reset();
  focusTimer_.reset();
  modifierTracker_.dispose();
  if (keyHandlerId_) targets_.keyboard.removeHandler(*keyHandlerId_);
  keyHandlerId_.reset();
}

void refreshHotkeys(std::unique_ptr<HotkeyManager>& current, const HotkeyTargets& targets,
                    const HotkeyConfig& config) {
  // make_unique builds the new manager before the assignment destroys the old one. Without this
  // call both would have a key handler registered for that time.
  if (current) current->dispose();
  current = std::make_unique<HotkeyManager>(targets, config);
}

}  // namespace quill
