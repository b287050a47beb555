#include "core/hotkeys/keyboard_hub.h"

#include <algorithm>

namespace quill {

KeyboardHub::HandlerId KeyboardHub::addHandler(KeyHandler handler) {
  handlers_.push_back({nextId_, std::move(handler)});
  return nextId_++;
}

void KeyboardHub::removeHandler(HandlerId id) {
  std::erase_if(handlers_, [id](const Entry& entry) { return entry.id == id; });
}

bool KeyboardHub::dispatch(const KeyEvent& event) {
  if (isPlatformModifierLabel(event.label)) {
    if (event.type == KeyEvent::Type::down) pressedModifiers_.insert(event.label);
    if (event.type == KeyEvent::Type::up) pressedModifiers_.erase(event.label);
  }
  // A copy: a handler may remove itself or add another.
  const auto handlers = handlers_;
  // One key does one thing: Escape closes the find bar or leaves the reader, never both.
  for (const Entry& entry : handlers) {
    if (entry.handler(event)) return true;
  }
  return false;
}

void KeyboardHub::syncModifierHeld(bool held) {
  if (!held) {
    pressedModifiers_.clear();
  } else if (pressedModifiers_.empty()) {
    pressedModifiers_.insert("Control_L");
  }
}

void KeyboardHub::setBindings(const KeyBindings& bindings) {
  if (bindings == bindings_) return;
  bindings_ = bindings;
  notifyListeners();
}

bool KeyboardHub::pressed(KeyCommand command, const KeyEvent& event) const {
  return bindings_.matches(command, event, isModifierPressed());
}

}  // namespace quill
