#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/utils/observable.h"
#include "core/hotkeys/key_bindings.h"
#include "core/hotkeys/key_event.h"

namespace quill {

// The application's global list of key handlers, fed by the window's key adapter. It also keeps
// which Control keys are down, updated before the handlers see an event, and which key runs
// each command (its listeners hear when that changes).
class KeyboardHub : public Observable {
 public:
  using KeyHandler = std::function<bool(const KeyEvent& event)>;
  using HandlerId = std::uint64_t;

  HandlerId addHandler(KeyHandler handler);
  void removeHandler(HandlerId id);

  // Offers the event to the handlers in the order they were added, up to the first that takes
  // it; true when one did (the event then goes no further).
  bool dispatch(const KeyEvent& event);

  bool isModifierPressed() const { return !pressedModifiers_.empty(); }
  // Corrects the pressed state from the toolkit's modifier mask, e.g. after a release that
  // happened while another window had the focus.
  void syncModifierHeld(bool held);

  const KeyBindings& bindings() const { return bindings_; }
  void setBindings(const KeyBindings& bindings);
  // Whether the event is the command's key, with Control as the hub saw it.
  bool pressed(KeyCommand command, const KeyEvent& event) const;

  // The next key pressed with its modifiers goes to `recorded` alone instead of the handlers,
  // once; Escape alone gives nothing (the recording was cancelled).
  using KeyRecorded = std::function<void(std::optional<KeyAccelerator> key)>;
  void recordNextKey(KeyRecorded recorded);
  void stopRecording() { recorder_ = nullptr; }
  bool recording() const { return static_cast<bool>(recorder_); }

 private:
  struct Entry {
    HandlerId id;
    KeyHandler handler;
  };
  std::vector<Entry> handlers_;
  HandlerId nextId_ = 1;
  std::set<std::string> pressedModifiers_;
  KeyBindings bindings_;
  KeyRecorded recorder_;
};

}  // namespace quill
