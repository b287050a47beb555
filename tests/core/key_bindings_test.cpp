/*
 * Covers key choices from text to effect: accelerators parsed and written back, bindings read from
 * the settings and merged into them, conflicts between commands, and the hub that records a newly
 * chosen key. Bindings start from the defaults, and a settings section only overrides some of
 * them. The last tests go through a running app, where saving keys writes the settings file and
 * puts the keys in force, and through a bare hub, where a recording takes precedence over the
 * handlers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/config/app_config.h"
#include "core/hotkeys/key_bindings.h"
#include "core/hotkeys/keyboard_hub.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

// The character stays empty, so bindings have to match by label and modifiers. Control is no part
// of the event: callers pass it separately or press Control_L first.
KeyEvent keyDown(std::string label, bool shift = false, bool alt = false) {
  KeyEvent event{KeyEvent::Type::down, std::move(label), "", false};
  event.shift = shift;
  event.alt = alt;
  return event;
}

TEST(KeyAccelerator, ReadsTheToolkitsTextAndWritesItBackTheSameWay) {
  // Several spellings end in one written form: <Primary> and <ctrl> both become <Control>, and a
  // letter is written small but shown as a capital. Function keys run from F1 to F24, and
  // punctuation is given by name, so bracketleft is accepted and [ is not.
  struct Case {
    const char* text;
    const char* written;  // nullptr: not a command's key
    const char* shown;
  } cases[] = {
      {"<Control>t", "<Control>t", "Ctrl+T"},
      {"<Primary><Shift>T", "<Control><Shift>t", "Ctrl+Shift+T"},
      {"<ctrl><alt>r", "<Control><Alt>r", "Ctrl+Alt+R"},
      {"<Control>bracketleft", "<Control>bracketleft", "Ctrl+["},
      {"<Control>comma", "<Control>comma", "Ctrl+,"},
      {"<Alt>Left", "<Alt>Left", "Alt+←"},
      {"<Control>Page_Down", "<Control>Page_Down", "Ctrl+Page Down"},
      {"<Mod1>1", "<Alt>1", "Alt+1"},
      {"F11", "F11", "F11"},
      {"<Shift>F24", "<Shift>F24", "Shift+F24"},
      // Plain typing, and what the hub cannot tell or match, is refused.
      {"t", nullptr, ""},
      {"<Shift>t", nullptr, ""},
      {"Escape", nullptr, ""},
      {"F25", nullptr, ""},
      {"F0", nullptr, ""},
      {"<Super>t", nullptr, ""},
      {"<Control>", nullptr, ""},
      {"<Control", nullptr, ""},
      {"<Control>tt", nullptr, ""},
      {"<Control>[", nullptr, ""},
      {"<Control>page_up", nullptr, ""},
      {"", nullptr, ""},
  };
  for (const Case& c : cases) {
    const std::optional<KeyAccelerator> key = KeyAccelerator::parse(c.text);
    if (!c.written) {
      EXPECT_FALSE(key) << c.text;
      continue;
    }
    ASSERT_TRUE(key) << c.text;
    EXPECT_EQ(key->text(), c.written) << c.text;
    EXPECT_EQ(key->displayText(), c.shown) << c.text;
    // The written form must parse to the same key, or a saved setting would change when it is next
    // read.
    EXPECT_EQ(KeyAccelerator::parse(key->text()), key) << c.text;
  }
}

TEST(KeyBindings, AnAbsentSectionKeepsTodaysKeysAndEachCommandHasItsOwn) {
  const KeyBindings bindings = AppConfig::fromJson(Json::object()).keys;
  EXPECT_EQ(bindings, KeyBindings());
  EXPECT_EQ(bindings.displayText(KeyCommand::cycleLayout), "Ctrl+L");
  EXPECT_EQ(bindings.displayText(KeyCommand::fullScreen), "F11");
  EXPECT_EQ(bindings.commandOf(keyDown("T"), true), KeyCommand::newTile);
  // With Shift, T has a command of its own, so this must not fall back to the new tile.
  EXPECT_EQ(bindings.commandOf(keyDown("T", true), true), KeyCommand::reopenClosedTile);
  EXPECT_EQ(bindings.commandOf(keyDown("R", false, true), true), KeyCommand::readerView);
  EXPECT_EQ(bindings.commandOf(keyDown("T"), false), std::nullopt) << "T alone is typing";
  EXPECT_TRUE(bindings.takesWithoutControl(keyDown("F6")));
  EXPECT_FALSE(bindings.takesWithoutControl(keyDown("T")));
  for (const KeyCommandInfo& info : keyCommands()) {
    ASSERT_TRUE(bindings.keyOf(info.command)) << info.name;
    // The command itself is passed along so that its own hold on the key is not reported; only
    // another holder counts as a conflict.
    EXPECT_EQ(bindings.holderOf(*bindings.keyOf(info.command), info.command), std::nullopt)
        << info.name << " shares its key";
  }
}

TEST(KeyBindings, TheFilesKeysCountAndWhatIsNoKeyForACommandIsLoggedAndLeftAtItsDefault) {
  const testing::LogCapture log;
  const AppConfig config = AppConfig::fromJson(Json::parse(R"({"keys": {
      "change layout": "<Control><Alt>y", "address field": "<Control>l", "help": "",
      "close tile": "w", "new tile": 5, "open everything": "<Control>j"}})"));
  const KeyBindings& keys = config.keys;
  EXPECT_EQ(keys.displayText(KeyCommand::cycleLayout), "Ctrl+Alt+Y");
  // The key in the file replaces the default instead of joining it, so F6 no longer reaches the
  // address field.
  EXPECT_TRUE(keys.matches(KeyCommand::addressField, keyDown("L"), true));
  EXPECT_FALSE(keys.matches(KeyCommand::addressField, keyDown("F6"), false));
  // An empty text is a valid choice of no key. An unusable one such as "w" is an error, is logged,
  // and leaves Ctrl+W in place.
  EXPECT_EQ(keys.keyOf(KeyCommand::help), std::nullopt) << "\"\" takes the key away";
  EXPECT_EQ(keys.displayText(KeyCommand::closeTile), "Ctrl+W");
  EXPECT_EQ(keys.displayText(KeyCommand::newTile), "Ctrl+T");
  // One line each for "w", the number 5 and the unknown command; the empty text for help is not
  // logged.
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_NE(log.lines()[0].find("keys.close tile: \"w\" is no key"), std::string::npos);
  EXPECT_NE(log.lines()[1].find("keys.new tile is not a text"), std::string::npos);
  EXPECT_NE(log.lines()[2].find("no command \"open everything\""), std::string::npos);

  // A section that is no object is passed over as a whole, which leaves the defaults.
  const AppConfig wrongType = AppConfig::fromJson(Json::parse(R"({"keys": ["<Control>l"]})"));
  EXPECT_EQ(wrongType.keys, KeyBindings());
}

TEST(KeyBindings, WritesOnlyWhatDiffersAndKeepsNamesThisVersionDoesNotKnow) {
  KeyBindings keys;
  keys.set(KeyCommand::cycleLayout, KeyAccelerator::parse("<Control><Shift>l"));
  keys.set(KeyCommand::help, std::nullopt);
  const Json file = Json::parse(R"({"tile menu": "<Alt>m", "new tile": "<Control>y"})");
  // An entry for a known command is dropped from the file once its key is the default again, while
  // an unknown name such as "tile menu" passes through untouched.
  const Json merged = keys.mergedInto(file);
  EXPECT_EQ(merged, Json::parse(R"({"tile menu": "<Alt>m", "change layout": "<Control><Shift>l",
                                    "help": ""})"))
      << "new tile is back at its default";
  EXPECT_EQ(KeyBindings::fromJson(merged), keys);
  // A null value stands for a file without the section and gives an empty object, not null.
  EXPECT_EQ(KeyBindings().mergedInto(Json()), Json::object());
}

TEST(KeyBindings, NamesWhatAlreadyHoldsAKey) {
  KeyBindings keys;
  // The third field names what holds the key, nullopt meaning that it is free for this command.
  // Besides commands, fixed uses count as holders too: digits, text editing and arranging the
  // tiles. A command asking for its own key gets nullopt.
  struct Case {
    const char* key;
    KeyCommand for_;
    std::optional<std::string> holder;
  } cases[] = {
      {"<Control>t", KeyCommand::print, "New tile"},
      {"<Control>t", KeyCommand::newTile, std::nullopt},
      {"<Control>Tab", KeyCommand::print, "Next tile"},
      {"<Control>3", KeyCommand::print, "Focus or move a tile"},
      {"<Control><Alt>3", KeyCommand::print, "Show a workspace"},
      {"<Control>c", KeyCommand::print, "Text editing"},
      {"F5", KeyCommand::print, "Reload tile"},
      {"<Alt><Shift>l", KeyCommand::print, "Arrange the tiles"},
      {"<Control>j", KeyCommand::print, std::nullopt},
      {"<Control><Shift>w", KeyCommand::print, std::nullopt},
  };
  // The parsed key is dereferenced unchecked, so each text in the table has to be a valid
  // accelerator.
  for (const Case& c : cases)
    EXPECT_EQ(keys.holderOf(*KeyAccelerator::parse(c.key), c.for_), c.holder) << c.key;
  keys.set(KeyCommand::newTile, KeyAccelerator::parse("<Control>j"));
  EXPECT_EQ(keys.holderOf(*KeyAccelerator::parse("<Control>t"), KeyCommand::print), std::nullopt)
      << "a key given away is free";
  keys.reset(KeyCommand::newTile);
  EXPECT_TRUE(keys.isDefault(KeyCommand::newTile));
}

TEST(KeyBindings, TheKeysOfOtherBrowsersMoveLayoutBarsAndHelpToFreeKeys) {
  KeyBindings keys;
  // Returns the commands that lost their key to the new set; with the defaults nobody does.
  EXPECT_TRUE(keys.useOtherBrowsersKeys().empty());
  EXPECT_EQ(keys.displayText(KeyCommand::addressField), "Ctrl+L");
  EXPECT_EQ(keys.displayText(KeyCommand::historyView), "Ctrl+H");
  EXPECT_EQ(keys.displayText(KeyCommand::help), "F1");
  EXPECT_EQ(keys.displayText(KeyCommand::cycleLayout), "Ctrl+Shift+L");
  EXPECT_EQ(keys.displayText(KeyCommand::toggleBars), "Ctrl+Shift+B");
  for (const KeyCommandInfo& info : keyCommands()) {
    // A command may have no key, and then there is nothing that could clash.
    if (const auto& key = keys.keyOf(info.command)) {
      EXPECT_EQ(keys.holderOf(*key, info.command), std::nullopt) << info.name;
    }
  }

  KeyBindings chosen;
  // Ctrl+Shift+B is the key that the bars move to, so print has to give it up and ends with no key
  // instead of sharing it.
  chosen.set(KeyCommand::print, KeyAccelerator::parse("<Control><Shift>b"));
  EXPECT_EQ(chosen.useOtherBrowsersKeys(), std::vector<KeyCommand>{KeyCommand::print})
      << "the one that held a key these take is named";
  EXPECT_EQ(chosen.keyOf(KeyCommand::print), std::nullopt);
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

class KeySettingsTest : public testing::TempHomeTest {};

TEST_F(KeySettingsTest, ChosenKeysAreWrittenBesideTheFilesOtherKeysAndPutInForceAtOnce) {
  // Written before the harness starts, so the app loads a file that already holds a name it does
  // not know.
  testing::writeTextFile(tempHome.settingsPath(),
                         R"({"theme": "dark", "keys": {"tile menu": "<Alt>m"}})");
  testing::AppHarness harness;
  harness.start();
  KeyBindings keys = harness.app().config().keys;
  keys.useOtherBrowsersKeys();
  harness.run(harness.app().settingsWriter().saveKeys(keys));
  const Json saved = parseJsonText(testing::readTextFile(tempHome.settingsPath()));
  EXPECT_EQ(saved["theme"], "dark");
  // Only the five changed commands are added; those still at their defaults stay out of the file.
  EXPECT_EQ(saved["keys"], Json::parse(R"({"tile menu": "<Alt>m", "change layout":
      "<Control><Shift>l", "address field": "<Control>l", "history view": "<Control>h",
      "toggle bars": "<Control><Shift>b", "help": "F1"})"));
  EXPECT_EQ(harness.app().keyboard().bindings(), keys);
  EXPECT_EQ(harness.app().config().keys, keys);

  // With a text where the section should be an object, there is nothing to merge into. The save
  // has to fail before it touches the file or the keys in force, and saving the defaults would
  // make either change visible.
  testing::writeTextFile(tempHome.settingsPath(), R"({"keys": "<Control>l"})");
  EXPECT_THROW(harness.run(harness.app().settingsWriter().saveKeys(KeyBindings())),
               std::runtime_error);
  EXPECT_EQ(testing::readTextFile(tempHome.settingsPath()), R"({"keys": "<Control>l"})");
  EXPECT_EQ(harness.app().keyboard().bindings(), keys) << "the keys in force stay";
}

TEST(KeyboardHub, ARecordedKeyGoesToTheRecorderAloneWithItsModifiers) {
  KeyboardHub hub;
  int handled = 0;
  hub.addHandler([&](const KeyEvent& event) {
    // Counts presses only: Control_L is released after the first recording has ended, so that
    // release must not spoil the final count.
    if (event.type == KeyEvent::Type::down) ++handled;
    return true;
  });
  std::vector<std::optional<KeyAccelerator>> recorded;
  // A recording ends with one key, so it has to be asked for again before each of the three.
  const auto record = [&] {
    hub.recordNextKey([&](std::optional<KeyAccelerator> key) { recorded.push_back(key); });
  };
  record();
  // A modifier alone is swallowed but does not end the recording; T does, and takes Control and
  // Shift with it.
  EXPECT_TRUE(hub.dispatch(keyDown("Control_L")));
  EXPECT_TRUE(hub.dispatch(keyDown("Shift_L", true)));
  EXPECT_TRUE(hub.dispatch(keyDown("T", true)));
  EXPECT_FALSE(hub.recording());
  // Without this release Control would still count as held, and F9 below would be recorded with
  // it.
  hub.dispatch({KeyEvent::Type::up, "Control_L", "", false});
  record();
  // Escape ends the recording with no key, seen as nullopt in the list below.
  EXPECT_TRUE(hub.dispatch(keyDown("Escape")));
  record();
  EXPECT_TRUE(hub.dispatch(keyDown("F9", false, true)));
  EXPECT_EQ(recorded, (std::vector<std::optional<KeyAccelerator>>{
                          KeyAccelerator{"T", true, true, false}, std::nullopt,
                          KeyAccelerator{"F9", false, false, true}}));
  EXPECT_EQ(handled, 0) << "no command ran while recording";
  // With no recording under way, the same key reaches the handler again.
  EXPECT_TRUE(hub.dispatch(keyDown("F9")));
  EXPECT_EQ(handled, 1);
}

}  // namespace
}  // namespace quill
