#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/hotkeys/key_event.h"
#include "core/hotkeys/keyboard_hub.h"
#include "core/layout/tile_sizing.h"

namespace quill {

// Alt+Shift with the arrow keys moves the focus to the tile beside the active one; Alt+Shift
// with H, J, K or L grows the active tile left, down, up or right; Alt+Shift+0 makes the sizes
// even again. Alt+Shift is free in the desktop shell, in text fields and in pages, where
// Control, Shift and Control+Shift with the arrows move and select text, and Control+Alt with
// the arrows switches workspaces.
class TileArrangementKeys {
 public:
  struct HelpRow {
    const char* label;
    const char* keys;
  };

  // `enabled` tells whether the configuration lets hotkeys work.
  TileArrangementKeys(KeyboardHub& keyboard, TileSizing& sizing, std::function<bool()> enabled);
  ~TileArrangementKeys();
  TileArrangementKeys(const TileArrangementKeys&) = delete;
  TileArrangementKeys& operator=(const TileArrangementKeys&) = delete;

  // Whether the key is one of these, with its modifiers: such keys are taken also while a page
  // has the focus.
  static bool isTileArrangementKey(const KeyEvent& event);
  // The keys as the help lists them.
  static const std::vector<HelpRow>& helpRows();

  bool handle(const KeyEvent& event);
  void dispose();

 private:
  KeyboardHub& keyboard_;
  TileSizing& sizing_;
  std::function<bool()> enabled_;
  std::optional<KeyboardHub::HandlerId> handlerId_;
};

}  // namespace quill
