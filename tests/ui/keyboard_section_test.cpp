/*
 * Drives the settings' list of command keys with a real X keyboard and checks what it shows, what
 * it saves and what the hub then runs. A press goes from xdotool to the window and through the
 * adapter into the hub, which gives it to the section while recording and otherwise to handlers
 * such as the fixture's counter. The save callback notes each set of keys and puts it into the
 * same hub, so later presses in a test run under the changed keys. Tests that press keys wait for
 * the window to be active first.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "main_loop_wait.h"
#include "ui/app/key_event_adapter.h"
#include "ui/modals/keyboard_section.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::xdotool;

void click(Gtk::Button& button) {
  g_signal_emit_by_name(button.gobj(), "clicked");
}

// The section in a window of its own, fed by real key presses through the window's adapter; a
// save puts the keys in force at once, as the settings writer does after writing.
class KeyboardSectionTest : public ::testing::Test {
 protected:
  KeyboardSectionTest() {
    keyboard.addHandler([this](const KeyEvent& event) {
      if (event.type == KeyEvent::Type::down && keyboard.pressed(KeyCommand::newTile, event))
        ++newTiles;
      return false;
    });
    scroller.set_child(section);
    window.set_child(scroller);
    window.set_default_size(520, 400);
    window.present();
  }
  ~KeyboardSectionTest() override { window.destroy(); }

  // Clicks the command's key and presses `keys` on the real keyboard.
  void recordWith(KeyCommand command, const std::string& keys) {
    // The label shows that recording has begun before the key is sent. Recording then ends for an
    // accepted key, a refused one and Escape alike, so the wait suits all three. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    click(section.keyButton(command));
    ASSERT_EQ(section.keyButton(command).get_label(), "Press a key…");
    ASSERT_TRUE(xdotool({"key", keys}));
    ASSERT_TRUE(iterateUntil([&] { return !keyboard.recording(); })) << keys;
  }
  std::string keyOf(KeyCommand command) { return section.keyButton(command).get_label(); }

  Gtk::Window window;
  Gtk::ScrolledWindow scroller;
  KeyboardHub keyboard;
  KeyEventAdapter adapter{window, keyboard};
  std::vector<KeyBindings> saved;
  // Declared after the hub and the saved list, both of which the callback uses, so it is destroyed
  // before them.
  KeyboardSection section{keyboard, [this](KeyBindings keys) {
                            saved.push_back(keys);
                            keyboard.setBindings(keys);
                          }};
  int newTiles = 0;
};

TEST_F(KeyboardSectionTest, AClickRecordsTheNextKeyAndAResetGivesTheDefaultBack) {
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  EXPECT_EQ(keyOf(KeyCommand::newTile), "Ctrl+T");
  EXPECT_FALSE(section.resetButton(KeyCommand::newTile).get_sensitive());

  recordWith(KeyCommand::newTile, "ctrl+alt+j");
  EXPECT_EQ(keyOf(KeyCommand::newTile), "Ctrl+Alt+J");
  // The save has already put Ctrl+Alt+J in force, so a count here would mean that the recorded
  // press also ran the command.
  EXPECT_EQ(newTiles, 0) << "the recorded key ran nothing";
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.back().acceleratorText(KeyCommand::newTile), "<Control><Alt>j");
  EXPECT_TRUE(section.resetButton(KeyCommand::newTile).get_sensitive());

  recordWith(KeyCommand::newTile, "Escape");
  EXPECT_EQ(keyOf(KeyCommand::newTile), "Ctrl+Alt+J") << "Esc keeps the key";
  recordWith(KeyCommand::newTile, "q");
  EXPECT_EQ(section.note().get_text(),
            "Q cannot be a command's key: use Ctrl or Alt with it, or a function key.");
  recordWith(KeyCommand::newTile, "ctrl+Tab");
  EXPECT_EQ(section.note().get_text(),
            "Ctrl+Tab keeps its meaning (Next tile) and cannot be "
            "changed.");
  EXPECT_FALSE(section.takeKeyButton().get_visible());
  // Escape and the two refused keys saved nothing: the one entry is still that of Ctrl+Alt+J.
  EXPECT_EQ(saved.size(), 1u);

  ASSERT_TRUE(xdotool({"key", "ctrl+alt+j"}));
  ASSERT_TRUE(iterateUntil([&] { return newTiles == 1; }));
  click(section.resetButton(KeyCommand::newTile));
  EXPECT_EQ(keyOf(KeyCommand::newTile), "Ctrl+T");
  // A reset saves too, and with no other key changed the result equals a default set.
  EXPECT_EQ(saved.back(), KeyBindings());
}

TEST_F(KeyboardSectionTest, AKeyAnotherCommandHoldsIsNamedAndMovesOnlyWhenTheUserSays) {
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  recordWith(KeyCommand::print, "ctrl+t");
  EXPECT_EQ(section.note().get_text(),
            "Ctrl+T is the key of “New tile”. Give it to “Print” instead?");
  EXPECT_TRUE(saved.empty()) << "nothing changes before the answer";
  click(section.keepKeyButton());
  // Holds when either the note or its parent is hidden, whichever of them the section hides.
  EXPECT_FALSE(section.note().get_visible() && section.note().get_parent()->get_visible());
  EXPECT_TRUE(saved.empty());

  recordWith(KeyCommand::print, "ctrl+t");
  click(section.takeKeyButton());
  EXPECT_EQ(keyOf(KeyCommand::print), "Ctrl+T");
  EXPECT_EQ(keyOf(KeyCommand::newTile), "None");

  // The reset of New tile asks again, as its default is Print's now.
  click(section.resetButton(KeyCommand::newTile));
  EXPECT_EQ(section.note().get_text(),
            "Ctrl+T is the key of “Print”. Give it to “New tile” instead?");
  click(section.takeKeyButton());
  EXPECT_EQ(keyOf(KeyCommand::newTile), "Ctrl+T");
  EXPECT_EQ(keyOf(KeyCommand::print), "None");

  click(section.otherBrowsersButton());
  EXPECT_EQ(keyOf(KeyCommand::addressField), "Ctrl+L");
  EXPECT_EQ(keyOf(KeyCommand::cycleLayout), "Ctrl+Shift+L");
  EXPECT_EQ(keyOf(KeyCommand::help), "F1");
}

TEST_F(KeyboardSectionTest, ClosingWhileRecordingGivesTheKeysBackToTheCommands) {
  click(section.keyButton(KeyCommand::print));
  EXPECT_TRUE(keyboard.recording());
  {
    // A second section starts recording in the same hub while the first has not finished. Its end
    // at the close of the block must end recording, or the hub would go on holding keys for a
    // section that is gone.
    KeyboardSection second(keyboard, {});
    click(second.keyButton(KeyCommand::help));
  }
  EXPECT_FALSE(keyboard.recording());
}

}  // namespace
}  // namespace quill
