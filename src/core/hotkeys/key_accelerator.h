#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/hotkeys/key_event.h"

namespace quill {

// One key with its modifiers, read from and written as the toolkit's accelerator text
// ("<Control><Shift>t", "<Alt>Left", "F11"), and matched against the keys the hub sees.
struct KeyAccelerator {
  // As a KeyEvent names the key: "T", "1", "[", "F11", "Page_Up".
  std::string label;
  bool control = false;
  bool shift = false;
  bool alt = false;

  // Nothing for text that is no accelerator, for modifiers the hub cannot tell (Super, Meta),
  // and for keys that would take plain typing from pages and fields: a command's key holds
  // Control or Alt, or is a function key.
  static std::optional<KeyAccelerator> parse(std::string_view text);

  std::string text() const;
  // As the interface shows it: "Ctrl+Shift+T".
  std::string displayText() const;
  bool matches(const KeyEvent& event, bool controlHeld) const;
  bool isFunctionKey() const;

  bool operator==(const KeyAccelerator&) const = default;
};

}  // namespace quill
