#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/hotkeys/key_accelerator.h"

namespace quill {

// The commands whose key the user may choose.
enum class KeyCommand {
  newTile,
  reopenClosedTile,
  closeTile,
  reload,
  reloadBypassingCache,
  goBack,
  goForward,
  cycleLayout,
  addressField,
  findInPage,
  print,
  savePage,
  openFile,
  pageSource,
  inspector,
  muteTile,
  readerView,
  bookmarkPage,
  findOpenPage,
  newWorkspace,
  historyView,
  toggleBars,
  fullScreen,
  settings,
  help,
  quit,
};

struct KeyCommandInfo {
  KeyCommand command;
  // Its key in the settings file's "keys" section: never renamed.
  std::string_view name;
  // Untranslated; keyCommandTitle() gives the interface's text.
  const char* title;
  // Empty: no key until the user gives one.
  std::string_view defaultKey;
};

// In the order the interface lists them.
std::span<const KeyCommandInfo> keyCommands();
const KeyCommandInfo& keyCommandInfo(KeyCommand command);
const KeyCommandInfo* keyCommandNamed(std::string_view name);
std::string keyCommandTitle(KeyCommand command);

// Keys that keep their meaning whatever the user chooses: families of keys (Ctrl+1…9), second
// keys of a command (F5, Alt+←), and the text fields' editing keys.
struct FixedKey {
  KeyAccelerator key;
  const char* title;
};
const std::vector<FixedKey>& fixedKeys();

}  // namespace quill
