#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utils/json.h"
#include "core/hotkeys/key_accelerator.h"
#include "core/hotkeys/key_commands.h"
#include "core/hotkeys/key_event.h"

namespace quill {

// Which key runs each command: the defaults, with the user's choices from the settings file's
// "keys" section over them (command name → accelerator text, "" for no key).
class KeyBindings {
 public:
  KeyBindings();

  // Unknown command names and texts that are no accelerator are logged, naming `source`, and
  // leave the default.
  static KeyBindings fromJson(const Json& keys, std::string_view source = "settings.json");
  // `keys` as the file has it, with this table's choices put in: a command back at its default
  // is removed, names this version does not know are kept for the version that wrote them.
  Json mergedInto(Json keys) const;

  const std::optional<KeyAccelerator>& keyOf(KeyCommand command) const;
  // The toolkit's accelerator text, or "" for a command without a key.
  std::string acceleratorText(KeyCommand command) const;
  // "Ctrl+T", or "" for a command without a key.
  std::string displayText(KeyCommand command) const;
  bool isDefault(KeyCommand command) const;
  bool matches(KeyCommand command, const KeyEvent& event, bool controlHeld) const;
  std::optional<KeyCommand> commandOf(const KeyEvent& event, bool controlHeld) const;
  // Whether some command's key goes without Control, so the hub must see it also from a page.
  bool takesWithoutControl(const KeyEvent& event) const;

  // What already holds `key`, for `command` to be given it: another command's title, or a fixed
  // key's; nothing when the key is free (or already the command's own).
  std::optional<std::string> holderOf(const KeyAccelerator& key, KeyCommand command) const;

  void set(KeyCommand command, std::optional<KeyAccelerator> key);
  void reset(KeyCommand command);
  // The keys of the common desktop browsers: Ctrl+L for the address field, Ctrl+H for the
  // history, help on F1, and the layout and bars on keys those leave free. A command that held
  // one of these keys before loses it; those are returned.
  std::vector<KeyCommand> useOtherBrowsersKeys();

  bool operator==(const KeyBindings&) const = default;

 private:
  std::map<KeyCommand, std::optional<KeyAccelerator>> keys_;
};

}  // namespace quill
