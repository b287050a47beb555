#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/app/workspace_actions.h"
#include "core/hotkeys/key_event.h"
#include "core/hotkeys/keyboard_hub.h"

namespace quill {

// Control+Page Up / Page Down show the workspace before or after; Control+Shift with them moves
// the active tile there; Control+Alt+1…9 show workspace N; Control+N adds a workspace and
// Control+K finds any open page. Alt+1…9 alone would take the digit access keys WebKit gives
// pages with Alt; Control+Alt+digit is free in GNOME, GTK and WebKit.
class WorkspaceKeys {
 public:
  struct HelpRow {
    const char* label;
    const char* keys;
  };

  // `enabled` tells whether the configuration lets hotkeys work.
  WorkspaceKeys(KeyboardHub& keyboard, WorkspaceActions& actions,
                std::function<void()> openSwitcher, std::function<bool()> enabled);
  ~WorkspaceKeys();
  WorkspaceKeys(const WorkspaceKeys&) = delete;
  WorkspaceKeys& operator=(const WorkspaceKeys&) = delete;

  // The keys as the help and the welcome screen list them.
  static const std::vector<HelpRow>& helpRows();

  bool handle(const KeyEvent& event);
  void dispose();

 private:
  KeyboardHub& keyboard_;
  WorkspaceActions& actions_;
  std::function<void()> openSwitcher_;
  std::function<bool()> enabled_;
  std::optional<KeyboardHub::HandlerId> handlerId_;
};

}  // namespace quill
