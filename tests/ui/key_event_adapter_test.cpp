/*
 * Checks how key presses in a window are turned into events for the keyboard hub, and which of
 * them reach the focused widget. The fixture puts two entries in a window, one as an ordinary
 * field and one playing a web page, and records each hub event as text such as "down T". Real keys
 * are sent through X, so the test waits for their last visible effect before checking what was or
 * was not recorded. A second test checks the labels and characters given to single keys, without a
 * window.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main_loop_wait.h"
#include "ui/app/key_event_adapter.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::xdotool;

class KeyEventAdapterTest : public ::testing::Test {
 protected:
  KeyEventAdapterTest() {
    box.append(field);
    box.append(page);
    window.set_child(box);
    window.set_default_size(300, 100);
    keyboard.addHandler([this](const KeyEvent& event) {
      const char* type = event.type == KeyEvent::Type::down ? "down "
                         : event.type == KeyEvent::Type::up ? "up "
                                                            : "repeat ";
      // Recorded before the return value is decided, so handled keys and keys that pass through
      // both appear in the list.
      seen.push_back(type + event.label);
      // Control+T and Control+L are "commands": handled, so the field never sees them.
      return event.type == KeyEvent::Type::down && keyboard.isModifierPressed() &&
             (event.label == "T" || event.label == "L");
    });
    window.present();
  }
  ~KeyEventAdapterTest() override { window.destroy(); }

  bool saw(const std::string& entry) const {
    return std::find(seen.begin(), seen.end(), entry) != seen.end();
  }

  Gtk::Window window;
  Gtk::Box box{Gtk::Orientation::VERTICAL};
  Gtk::Entry field;
  Gtk::Entry page;  // stands in for a web view
  KeyboardHub keyboard;
  // Tells the adapter whether the focus is in the page. GTK gives the focus to the text widget
  // inside an entry, so descendants count as well; a null focus is never the page.
  KeyEventAdapter adapter{window, keyboard, [this](Gtk::Widget* focus) {
                            return focus && (focus == &page || focus->is_ancestor(page));
                          }};
  std::vector<std::string> seen;
};

TEST_F(KeyEventAdapterTest, RealKeysReachTheHubBeforeTheFocusedFieldAndPageTypingStaysPrivate) {
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }))
      << "the window manager gave no focus";
  field.grab_focus();
  ASSERT_TRUE(xdotool({"key", "ctrl+t"}));
  ASSERT_TRUE(xdotool({"type", "ab"}));
  // Keys arrive in order, so once "ab" is in the field the earlier Control+T has been dealt with
  // too.
  ASSERT_TRUE(iterateUntil([&] { return field.get_text() == "ab"; }));
  EXPECT_TRUE(saw("down Control_L"));
  EXPECT_TRUE(saw("down T"));
  EXPECT_TRUE(saw("up Control_L"));
  EXPECT_TRUE(saw("down A"));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "down T"), 1);
  EXPECT_EQ(field.get_text(), "ab") << "the handled Control+T never reached the field";

  page.grab_focus();
  seen.clear();
  ASSERT_TRUE(xdotool({"type", "xy"}));
  ASSERT_TRUE(xdotool({"key", "ctrl+l"}));
  // The page's text shows that the typing arrived, and the release of Control shows that the hub
  // has caught up. Only then do the missing X and Y below mean anything.
  ASSERT_TRUE(iterateUntil([&] { return page.get_text() == "xy" && saw("up Control_L"); }));
  EXPECT_FALSE(saw("down X"));
  EXPECT_FALSE(saw("down Y"));
  EXPECT_TRUE(saw("down L"));

  // The address field's keys are commands even from a page.
  ASSERT_TRUE(xdotool({"key", "F6"}));
  ASSERT_TRUE(xdotool({"key", "alt+d"}));
  ASSERT_TRUE(iterateUntil([&] { return saw("down F6") && saw("down D"); }));

  // So are the keys that arrange the tiles; Shift with an arrow selects text in the page.
  ASSERT_TRUE(xdotool({"key", "shift+Left"}));
  ASSERT_TRUE(xdotool({"key", "alt+shift+h"}));
  // H was sent after Shift+Left, so seeing it proves that the arrow had its turn and was kept from
  // the hub.
  ASSERT_TRUE(iterateUntil([&] { return saw("down H"); }));
  EXPECT_FALSE(saw("down Left"));
}

TEST(KeyEventAdapterLabels, LettersDigitsAndNamedKeys) {
  auto display = Gdk::Display::get_default();
  ASSERT_TRUE(display);
  // The label names the physical key and the character is what the press types. "!" is on the key
  // of the digit 1 in the expected layout, so it gives the label "1" and the character "!".
  struct Case {
    guint keyval;
    std::string label;
    std::string character;
  } cases[] = {
      {GDK_KEY_t, "T", "t"},           {GDK_KEY_T, "T", "T"},
      {GDK_KEY_1, "1", "1"},           {GDK_KEY_exclam, "1", "!"},
      {GDK_KEY_KP_1, "KP_End", "1"},  // the keypad's own key, never the digit 1
      {GDK_KEY_bracketleft, "[", "["}, {GDK_KEY_Control_L, "Control_L", ""},
      {GDK_KEY_F11, "F11", ""},
  };
  for (const Case& c : cases) {
    GdkKeymapKey* keys = nullptr;
    int count = 0;
    ASSERT_TRUE(gdk_display_map_keyval(display->gobj(), c.keyval, &keys, &count)) << c.label;
    // A symbol may sit on several keys; the first one found is used. The array was allocated by
    // GDK and is freed once the keycode is copied.
    const guint keycode = keys[0].keycode;
    g_free(keys);
    const KeyEvent event = KeyEventAdapter::describe(*display, c.keyval, keycode);
    EXPECT_EQ(event.label, c.label) << gdk_keyval_name(c.keyval);
    EXPECT_EQ(event.character, c.character) << gdk_keyval_name(c.keyval);
  }
}

}  // namespace
}  // namespace quill
