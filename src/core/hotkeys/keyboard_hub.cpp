#include "core/hotkeys/keyboard_hub.h"

#include <algorithm>
#include <utility>

namespace quill {
namespace {

// Modifiers pressed on their own while a key is recorded wait for the key they go with.
bool isModifierKeyLabel(const std::string& label) {
  return isPlatformModifierLabel(label) || label.starts_with("Shift_") ||
         label.starts_with("Alt_") || label.starts_with("Meta_") || label.starts_with("Super_") ||
         label.starts_with("Hyper_") || label == "ISO_Level3_Shift" || label == "Caps_Lock" ||
         label == "Num_Lock";
}

}  // namespace

KeyboardHub::HandlerId KeyboardHub::addHandler(KeyHandler handler) {
  // Ids count upwards and are not handed out again after a removal, so an old id does not match a
  // newer handler.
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
  if (recorder_ && event.type != KeyEvent::Type::up) {
    if (event.type == KeyEvent::Type::down && !isModifierKeyLabel(event.label)) {
      KeyRecorded recorded = std::exchange(recorder_, nullptr);
      const bool cancelled =
          event.label == "Escape" && !isModifierPressed() && !event.shift && !event.alt;
      recorded(cancelled ? std::nullopt
                         : std::optional<KeyAccelerator>(KeyAccelerator{
                               event.label, isModifierPressed(), event.shift, event.alt}));
    }
    return true;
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
    // One entry is enough for isModifierPressed, whichever key is held.
    pressedModifiers_.insert("Control_L");
  }
}

void KeyboardHub::recordNextKey(KeyRecorded recorded) {
  recorder_ = std::move(recorded);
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
