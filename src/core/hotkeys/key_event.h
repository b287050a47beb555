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
  // Alt was held.
  bool alt = false;
  // Shift was held.
  bool shift = false;
};

inline bool isPlatformModifierLabel(const std::string& label) {
  return label == "Control_L" || label == "Control_R";
}

// Keys that are the page's own unless the app shows something over it (a find bar, a page's
// full screen): they reach the app's handlers, which pass them on when nothing is shown. They
// type no text, so they reveal nothing of what the user types.
inline bool isPageOverlayKey(const KeyEvent& event) {
  return event.label == "Escape" || event.label == "F3";
}

// Alt+D takes the keyboard to the address field beside the key the user chose (F6 unless
// changed); it works without the platform modifier.
inline bool isAddressFieldKey(const KeyEvent& event) {
  return event.alt && event.label == "D";
}

// F5 reloads, Alt+Left and Alt+Right go back and forward: desktop habits that need no Control.
// Escape, the arrows alone and Tab are never among them: pages rely on those. Alt+Shift+arrows
// move between tiles.
inline bool isNavigationKeyWithoutControl(const KeyEvent& event) {
  return (event.label == "F5" && !event.alt) ||
         (event.alt && !event.shift && (event.label == "Left" || event.label == "Right"));
}

// Fixed keys the browser takes without Control, also from a page that has the focus; the keys
// the user chose for commands are added to them.
inline bool isCommandWithoutControl(const KeyEvent& event) {
  return isAddressFieldKey(event) || isNavigationKeyWithoutControl(event);
}

}  // namespace quill
