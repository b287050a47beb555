#pragma once

#include <string>

namespace quill {

// A key event as the hotkey logic sees it, free of any toolkit.
struct KeyEvent {
  enum class Type { down, up, repeat };

  Type type = Type::down;
  // Upper-case letter for letter keys (from the unshifted key), the main-row digit "1".."9",
  // the printed character for other printable keys, else the key's name ("Control_L", "KP_1").
  std::string label;
  // What the key types, empty when nothing.
  std::string character;
  bool synthesized = false;
};

inline bool isPlatformModifierLabel(const std::string& label) {
  return label == "Control_L" || label == "Control_R";
}

}  // namespace quill
