/*
 * Holds the fixed data behind the hotkeys: the commands with their settings names, titles and
 * default keys, and the keys that no command should be given. The command table is a compile-time
 * constant searched from front to back, by enum value or by name. The list of fixed keys is built
 * on first use and then shared. Titles are stored untranslated in both, and translation happens
 * when a title is asked for or shown.
 */
#include "core/hotkeys/key_commands.h"

#include <glib/gi18n.h>

#include <array>

namespace quill {
namespace {

// Every KeyCommand value needs a row, because the default bindings are built from this table. A
// default key must satisfy KeyAccelerator::parse(), so it holds Control or Alt or is a function
// key. N_ only marks a title for the translators; calling the translation here would not work in a
// constant.
constexpr std::array kCommands{
    KeyCommandInfo{KeyCommand::newTile, "new tile", N_("New tile"), "<Control>t"},
    KeyCommandInfo{KeyCommand::reopenClosedTile, "reopen closed tile", N_("Reopen closed tile"),
                   "<Control><Shift>t"},
    KeyCommandInfo{KeyCommand::closeTile, "close tile", N_("Close tile"), "<Control>w"},
    KeyCommandInfo{KeyCommand::reload, "reload", N_("Reload tile"), "<Control>r"},
    KeyCommandInfo{KeyCommand::reloadBypassingCache, "reload bypassing cache",
                   N_("Reload, ignoring cached files"), "<Control><Shift>r"},
    KeyCommandInfo{KeyCommand::goBack, "go back", N_("Go back"), "<Control>bracketleft"},
    KeyCommandInfo{KeyCommand::goForward, "go forward", N_("Go forward"), "<Control>bracketright"},
    KeyCommandInfo{KeyCommand::cycleLayout, "change layout", N_("Change layout"), "<Control>l"},
    KeyCommandInfo{KeyCommand::addressField, "address field", N_("Address field"), "F6"},
    KeyCommandInfo{KeyCommand::findInPage, "find in page", N_("Find in page"), "<Control>f"},
    KeyCommandInfo{KeyCommand::print, "print", N_("Print"), "<Control>p"},
    KeyCommandInfo{KeyCommand::savePage, "save page", N_("Save page"), "<Control>s"},
    KeyCommandInfo{KeyCommand::openFile, "open file", N_("Open a file"), "<Control>o"},
    KeyCommandInfo{KeyCommand::pageSource, "page source", N_("Page source"), "<Control>u"},
    KeyCommandInfo{KeyCommand::inspector, "inspector", N_("Inspector"), "F12"},
    KeyCommandInfo{KeyCommand::muteTile, "mute tile", N_("Mute or unmute the tile"), "<Control>m"},
    KeyCommandInfo{KeyCommand::readerView, "reader view", N_("Reader view"), "<Control><Alt>r"},
    KeyCommandInfo{KeyCommand::bookmarkPage, "bookmark page",
                   N_("Bookmark the page, or edit its bookmark"), "<Control>d"},
    KeyCommandInfo{KeyCommand::findOpenPage, "find open page", N_("Find any open page"),
                   "<Control>k"},
    KeyCommandInfo{KeyCommand::newWorkspace, "new workspace", N_("New workspace"), "<Control>n"},
    KeyCommandInfo{KeyCommand::historyView, "history view", N_("History"), "<Control><Shift>h"},
    KeyCommandInfo{KeyCommand::toggleBars, "toggle bars", N_("Toggle bars"), "<Control>e"},
    KeyCommandInfo{KeyCommand::fullScreen, "full screen", N_("Full screen"), "F11"},
    KeyCommandInfo{KeyCommand::settings, "settings", N_("Settings"), "<Control>comma"},
    KeyCommandInfo{KeyCommand::help, "help", N_("Help"), "<Control>h"},
    KeyCommandInfo{KeyCommand::quit, "quit", N_("Quit"), "<Control>q"},
};

// Takes the label as events carry it ("=", "D"), not the toolkit's name, since nothing here goes
// through parse(). The flags are in the order control, shift, alt.
KeyAccelerator key(std::string label, bool control, bool shift, bool alt) {
  return {std::move(label), control, shift, alt};
}

std::vector<FixedKey> makeFixedKeys() {
  std::vector<FixedKey> keys;
  // Gives 18 entries, Ctrl and Ctrl+Alt for each digit from 1 to 9. Zero is left out because it
  // has other meanings further down.
  for (char digit = '1'; digit <= '9'; ++digit) {
    const std::string label(1, digit);
    keys.push_back({key(label, true, false, false), N_("Focus or move a tile")});
    keys.push_back({key(label, true, false, true), N_("Show a workspace")});
  }
  // With Shift held, the toolkit can report Tab as ISO_Left_Tab, so both labels are listed with
  // and without Shift.
  for (const char* label : {"Tab", "ISO_Left_Tab"}) {
    keys.push_back({key(label, true, false, false), N_("Next tile")});
    keys.push_back({key(label, true, true, false), N_("Previous tile")});
  }
  // These hold Alt and Shift without Control, which keeps them apart from Alt+Left and Alt+Right
  // for going back and forward.
  for (const char* label : {"Left", "Right", "Up", "Down", "H", "J", "K", "L"})
    keys.push_back({key(label, false, true, true), N_("Arrange the tiles")});
  keys.push_back({key("0", false, true, true), N_("Even tile sizes")});
  for (const char* label : {"Page_Up", "Page_Down"}) {
    keys.push_back({key(label, true, false, false), N_("Previous / next workspace")});
    keys.push_back({key(label, true, true, false), N_("Move tile to another workspace")});
  }
  // Zero appears twice in the list: Ctrl+0 here and Alt+Shift+0 above are different keys because
  // their modifiers differ.
  for (const char* label : {"=", "+", "-", "0"})
    keys.push_back({key(label, true, false, false), N_("Zoom")});
  // Second keys for commands that also have a key of the user's choice. F5 goes on reloading even
  // when the reload command is moved away from Ctrl+R.
  keys.push_back({key("F5", false, false, false), N_("Reload tile")});
  keys.push_back({key("Left", false, false, true), N_("Go back")});
  keys.push_back({key("Right", false, false, true), N_("Go forward")});
  keys.push_back({key("D", false, false, true), N_("Address field")});
  keys.push_back({key("F3", false, false, false), N_("Next match")});
  keys.push_back({key("F3", false, true, false), N_("Previous match")});
  keys.push_back({key("I", true, true, false), N_("Inspector")});
  keys.push_back({key("D", true, true, false), N_("Toolkit inspector")});
  // Listed so that holderOf() reports them as taken when the user wants, say, Ctrl+C for a
  // command.
  for (const char* label : {"A", "C", "V", "X", "Z", "Y"})
    keys.push_back({key(label, true, false, false), N_("Text editing")});
  keys.push_back({key("Z", true, true, false), N_("Text editing")});
  return keys;
}

}  // namespace

// The span views the constant table, so it stays valid for the whole run and copies nothing.
std::span<const KeyCommandInfo> keyCommands() {
  return kCommands;
}

// Returns a reference, so there must be something to return for a value without a row: the first
// row, the new tile command, stands in.
const KeyCommandInfo& keyCommandInfo(KeyCommand command) {
  for (const KeyCommandInfo& info : kCommands) {
    if (info.command == command) return info;
  }
  return kCommands.front();
}

// The comparison is exact, including case and spaces. Null tells the caller that the name is
// unknown, which KeyBindings::fromJson() logs and skips.
const KeyCommandInfo* keyCommandNamed(std::string_view name) {
  for (const KeyCommandInfo& info : kCommands) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

// Translates on each call, so the title follows the language in effect at that moment.
std::string keyCommandTitle(KeyCommand command) {
  return _(keyCommandInfo(command).title);
}

// A local static is built once, on the first call, even if several threads arrive together. The
// returned reference stays valid afterwards, and callers share the one list.
const std::vector<FixedKey>& fixedKeys() {
  static const std::vector<FixedKey> keys = makeFixedKeys();
  return keys;
}

}  // namespace quill
