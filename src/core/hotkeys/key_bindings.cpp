/*
 * Keeps the table from command to key, filled with the defaults first and then changed by the
 * settings or by the setters. Reading the settings replaces single entries, and writing them back
 * stores just what differs from the defaults. Lookups for key events walk the table and leave the
 * comparison to the accelerator. An entry without a value is a command without a key, which is
 * different from a command at its default.
 */
#include "core/hotkeys/key_bindings.h"

#include <array>
#include <utility>

#include <glib/gi18n.h>

#include "base/utils/debug_log.h"

namespace quill {
namespace {

// The result is empty both for a command without a default and for a default text that does not
// parse.
std::optional<KeyAccelerator> defaultKeyOf(KeyCommand command) {
  const std::string_view text = keyCommandInfo(command).defaultKey;
  if (text.empty()) return std::nullopt;
  return KeyAccelerator::parse(text);
}

struct BrowserKey {
  KeyCommand command;
  std::string_view key;
};

constexpr std::array kOtherBrowsersKeys{
    BrowserKey{KeyCommand::addressField, "<Control>l"},
    BrowserKey{KeyCommand::historyView, "<Control>h"},
    BrowserKey{KeyCommand::help, "F1"},
    BrowserKey{KeyCommand::cycleLayout, "<Control><Shift>l"},
    BrowserKey{KeyCommand::toggleBars, "<Control><Shift>b"},
};

}  // namespace

// Each listed command gets an entry, even one without a key, because keyOf() uses at(), which
// throws for a missing entry.
KeyBindings::KeyBindings() {
  for (const KeyCommandInfo& info : keyCommands()) keys_[info.command] = defaultKeyOf(info.command);
}

// A bad entry costs only itself: the loop logs it and goes on. Clashes are not looked for here, so
// two commands can end up with the same key.
KeyBindings KeyBindings::fromJson(const Json& keys, std::string_view source) {
  KeyBindings bindings;
  if (!keys.is_object()) return bindings;
  for (const auto& [name, value] : keys.items()) {
    const KeyCommandInfo* info = keyCommandNamed(name);
    if (!info) {
      debugLog("[Config] " + std::string(source) + ": keys: no command \"" + name + "\"; ignored");
      continue;
    }
    if (!value.is_string()) {
      debugLog("[Config] " + std::string(source) + ": keys." + name +
               " is not a text; the default stays");
      continue;
    }
    const std::string text = value.get<std::string>();
    // Empty text is a choice of no key. It must be caught before parse(), which would refuse it
    // and so leave the default.
    if (text.empty()) {
      bindings.keys_[info->command] = std::nullopt;
      continue;
    }
    const std::optional<KeyAccelerator> key = KeyAccelerator::parse(text);
    if (!key) {
      debugLog("[Config] " + std::string(source) + ": keys." + name + ": \"" + text +
               "\" is no key for a command; the default stays");
      continue;
    }
    bindings.keys_[info->command] = key;
  }
  return bindings;
}

Json KeyBindings::mergedInto(Json keys) const {
  if (!keys.is_object()) keys = Json::object();
  for (const KeyCommandInfo& info : keyCommands()) {
    const std::string name(info.name);
    // Erasing also removes an older choice from the file. A command whose default key was taken
    // away is not at its default, so it is written as "".
    if (isDefault(info.command)) {
      keys.erase(name);
    } else {
      const auto& key = keyOf(info.command);
      keys[name] = key ? key->text() : std::string();
    }
  }
  return keys;
}

const std::optional<KeyAccelerator>& KeyBindings::keyOf(KeyCommand command) const {
  return keys_.at(command);
}

std::string KeyBindings::acceleratorText(KeyCommand command) const {
  const auto& key = keyOf(command);
  return key ? key->text() : std::string();
}

std::string KeyBindings::displayText(KeyCommand command) const {
  const auto& key = keyOf(command);
  return key ? key->displayText() : std::string();
}

bool KeyBindings::isDefault(KeyCommand command) const {
  return keyOf(command) == defaultKeyOf(command);
}

bool KeyBindings::matches(KeyCommand command, const KeyEvent& event, bool controlHeld) const {
  const auto& key = keyOf(command);
  return key && key->matches(event, controlHeld);
}

// The map is ordered by the enum, so if two commands hold the same key, the one declared earlier
// in KeyCommand wins.
std::optional<KeyCommand> KeyBindings::commandOf(const KeyEvent& event, bool controlHeld) const {
  for (const auto& [command, key] : keys_) {
    if (key && key->matches(event, controlHeld)) return command;
  }
  return std::nullopt;
}

// With the default keys, F6 gives true and T gives false, since Ctrl+T needs Control.
bool KeyBindings::takesWithoutControl(const KeyEvent& event) const {
  for (const auto& [command, key] : keys_) {
    if (key && !key->control && key->matches(event, false)) return true;
  }
  return false;
}

// Asked about Ctrl+T for the settings command, this answers with the title of the new tile
// command; asked for the new tile command itself, it finds nothing. Commands without a key never
// equal `key`.
std::optional<std::string> KeyBindings::holderOf(const KeyAccelerator& key,
                                                 KeyCommand command) const {
  for (const auto& [other, otherKey] : keys_) {
    if (other != command && otherKey == key) return keyCommandTitle(other);
  }
  for (const FixedKey& fixed : fixedKeys()) {
    if (fixed.key == key) return std::string(_(fixed.title));
  }
  return std::nullopt;
}

// Stores the key without checking for clashes; holderOf() answers that question beforehand.
void KeyBindings::set(KeyCommand command, std::optional<KeyAccelerator> key) {
  keys_[command] = std::move(key);
}

void KeyBindings::reset(KeyCommand command) {
  keys_[command] = defaultKeyOf(command);
}

std::vector<KeyCommand> KeyBindings::useOtherBrowsersKeys() {
  std::vector<KeyCommand> lost;
  for (const BrowserKey& browserKey : kOtherBrowsersKeys) {
    const std::optional<KeyAccelerator> key = KeyAccelerator::parse(browserKey.key);
    // Clearing the old holder before the assignment below keeps the key with one command. From the
    // defaults, Ctrl+L is taken from cycleLayout, which regains a key later in the list, so it is
    // not reported as lost.
    for (auto& [command, held] : keys_) {
      if (held == key && command != browserKey.command) {
        held.reset();
        lost.push_back(command);
      }
    }
    keys_[browserKey.command] = key;
  }
  // A command that lost its key to one of these but got another of them keeps that one.
  std::erase_if(lost, [this](KeyCommand command) { return keys_[command].has_value(); });
  return lost;
}

}  // namespace quill
