#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/hotkeys/key_event.h"
#include "core/hotkeys/keyboard_hub.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// Control+Tab and Control+Shift+Tab make the next or previous tile of the shown workspace the
// active one, in the order the layouts place them on screen, wrapping at the ends. Held down,
// the keys repeat the step, as tab strips do.
class TileCyclingKeys {
 public:
  struct HelpRow {
    const char* label;
    const char* keys;
  };

  // `enabled` tells whether the configuration lets hotkeys work.
  TileCyclingKeys(KeyboardHub& keyboard, TileManager& tiles, std::function<bool()> enabled);
  ~TileCyclingKeys();
  TileCyclingKeys(const TileCyclingKeys&) = delete;
  TileCyclingKeys& operator=(const TileCyclingKeys&) = delete;

  // The keys as the help lists them.
  static const std::vector<HelpRow>& helpRows();

  bool handle(const KeyEvent& event);
  void dispose();

 private:
  void step(int direction);

  KeyboardHub& keyboard_;
  TileManager& tiles_;
  std::function<bool()> enabled_;
  std::optional<KeyboardHub::HandlerId> handlerId_;
};

}  // namespace quill
