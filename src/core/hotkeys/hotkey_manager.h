#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/async/event_loop.h"
#include "core/browser/browser_controller.h"
#include "core/hotkeys/hotkey_config.h"
#include "core/hotkeys/key_event.h"
#include "core/hotkeys/keyboard_hub.h"
#include "core/hotkeys/modifier_tracker.h"
#include "core/hotkeys/ui_visibility_state.h"
#include "core/layout/layout_manager.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// What a hotkey manager acts on; the same for every manager of a run.
struct HotkeyTargets {
  EventLoop& loop;
  KeyboardHub& keyboard;
  BrowserController& browserController;
  LayoutManager& layoutManager;
  TileManager& tileManager;
  UiVisibilityState& uiVisibility;
  std::function<void()> onOpenHelp;
  std::function<void()> onFocusAddressField;
  std::function<void()> onOpenSettings;
  std::function<void()> onReopenClosedTile;
  // After Control+L changed the layout.
  std::function<void()> onLayoutCycled;
  // Control+Shift+H; Control+H stays the help.
  std::function<void()> onOpenHistory;
};

// Control+key commands, F6 and Alt+D for the address field, F5 and Alt+arrows for reloading and
// going back and forward, and digit sequences that focus (Control+1) or move (Control+1 then
// Control+3) tiles. Sees every key of the application through the keyboard hub.
class HotkeyManager {
 public:
  HotkeyManager(const HotkeyTargets& targets, HotkeyConfig config);
  ~HotkeyManager();
  HotkeyManager(const HotkeyManager&) = delete;
  HotkeyManager& operator=(const HotkeyManager&) = delete;

  const HotkeyConfig& hotkeyConfig() const { return config_; }
  const ModifierTracker& modifierTracker() const { return modifierTracker_; }

  bool keyHandler(const KeyEvent& event);
  bool handleKeyDown(const KeyEvent& event);
  bool handleKeyUp(const KeyEvent& event);
  void handleNativeModifier(bool isDown);
  void dispose();

 private:
  void log(const std::string& message) const;
  std::optional<KeyCommand> commandOf(const KeyEvent& event, bool control) const;
  bool runCommand(KeyCommand command);
  bool runCommandWithoutControl(const KeyEvent& event);
  bool handleDigitKey(int digit);
  void onFocusTimeout();
  void onMoveTimeout();
  void clearMoveSequence();

  HotkeyTargets targets_;
  HotkeyConfig config_;
  ModifierTracker modifierTracker_;
  std::optional<KeyboardHub::HandlerId> keyHandlerId_;
  std::optional<std::int64_t> moveFromIndex_;
  bool focusApplied_ = false;
  std::unique_ptr<Timer> focusTimer_;
  std::unique_ptr<Timer> moveTimer_;
};

// Replaces the current manager with one built from a new configuration (a pending digit
// sequence is dropped).
void refreshHotkeys(std::unique_ptr<HotkeyManager>& current, const HotkeyTargets& targets,
                    const HotkeyConfig& config);

}  // namespace quill
