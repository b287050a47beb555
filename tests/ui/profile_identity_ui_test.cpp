/*
 * Checks that a profile's privacy and proxy are shown on its tile and can be changed from the
 * tile's menu and the settings dialog. The fixture opens one tile in the private profile, and the
 * tests then follow which profile that tile is in. Changes are made through the widgets and read
 * back from the app's config or the tile manager, mostly after a wait, because they arrive as the
 * loop runs.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/channel/webview_channel_names.h"
#include "screen_test.h"
#include "ui/modals/profile_identity_row.h"
#include "ui/modals/settings_dialog.h"

namespace quill {
namespace {

using std::chrono::milliseconds;

// Builds on the default config, which must already hold two profiles: index 0 is Personal (id 1)
// and gets the proxy, index 1 is Work (id 2) and becomes private.
AppConfig routedProfiles() {
  AppConfig config;
  config.profiles[0].proxy = "socks5://127.0.0.1:1080";
  config.profiles[1].isPrivate = true;
  return config;
}

// Walks depth first, taking a parent before its children and siblings in order, so matches come
// out in the order of the widget tree. It appends to found without clearing it.
template <typename Widget>
void collect(Gtk::Widget& root, std::vector<Widget*>& found) {
  if (auto* widget = dynamic_cast<Widget*>(&root)) found.push_back(widget);
  for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
    collect(*child, found);
}

// The tile bar's marks and profile menu, and the settings' profile rows, on the real screen.
class ProfileIdentityUiTest : public testing::ScreenTest {
 protected:
  ProfileIdentityUiTest() : ScreenTest(routedProfiles()) {
    views.registerFactory(webview_channel::kEmbeddedViewType,
                          [](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            return Gtk::make_managed<Gtk::Label>("web:" + parameters.tileId);
                          });
    harness->run(harness->app().browserController().openTile(std::string("https://a.example/"), 2));
    tileId = *harness->app().tileManager().activeTileId();
    // EXPECT is used because a fatal ASSERT returns from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(until([&] { return screen->tileArea().tileView(tileId) != nullptr; }));
  }

  TileView& view() { return *screen->tileArea().tileView(tileId); }
  // Looks the tile up on each call, so a wait on it sees the tile move to another profile.
  std::int64_t tileProfile() { return harness->app().tileManager().findTile(tileId)->profileId; }

  std::string tileId;
};

TEST_F(ProfileIdentityUiTest, APrivateTileIsMarkedAndEachProfileButtonNamesItsRoute) {
  EXPECT_TRUE(until([&] { return view().privateMark().get_visible(); }));
  EXPECT_EQ(view().privateMark().get_tooltip_text(),
            "Private profile Work · Keeps nothing after it closes");
  std::vector<Gtk::Button*> buttons;
  for (Gtk::Widget* child = view().profileButtons().get_first_child(); child;
       child = child->get_next_sibling())
    buttons.push_back(dynamic_cast<Gtk::Button*>(child));
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0]->get_tooltip_text(),
            "Profile Personal · Through the proxy socks5://127.0.0.1:1080");
  EXPECT_FALSE(buttons[0]->has_css_class("private"));
  EXPECT_EQ(buttons[1]->get_tooltip_text(), "Private profile Work");
  EXPECT_TRUE(buttons[1]->has_css_class("private"));

  // The buttons are made again once the bar's width is known (whole labels where there is
  // room): press the one the user sees then.
  auto firstButton = [&] {
    // Fetches the child anew each time; the pointers gathered in buttons may no longer be valid
    // once the bar has rebuilt them.
    return dynamic_cast<Gtk::Button*>(view().profileButtons().get_first_child());
  };
  ASSERT_TRUE(until([&] { return firstButton()->get_label() == "Personal"; }));
  firstButton()->activate();
  // Pressing Personal moves the same tile from profile 2 to profile 1, which is not private, so
  // the mark has to go.
  EXPECT_TRUE(until([&] { return tileProfile() == 1 && !view().privateMark().get_visible(); }));
}

TEST_F(ProfileIdentityUiTest, NewPrivateProfileInTheMenuMakesOneAndTheTileGoesOnInIt) {
  view().profileMenu().popup();
  // The item is mapped only once the menu is open, so the test waits before activating it.
  ASSERT_TRUE(until([&] { return view().profileMenu().newPrivateProfileItem().get_mapped(); }));
  view().profileMenu().newPrivateProfileItem().activate();
  ASSERT_TRUE(until([&] { return harness->app().config().profiles.size() == 3; }));
  EXPECT_TRUE(harness->app().config().profiles.back().isPrivate);
  // The two existing profiles have ids 1 and 2, and the new one is expected to get 3.
  EXPECT_TRUE(until([&] { return tileProfile() == 3; }));
  EXPECT_TRUE(until([&] { return view().privateMark().get_visible(); }));
}

TEST_F(ProfileIdentityUiTest, TheSettingsRowsTakeThePrivateSwitchAndRefuseABadProxy) {
  screen->openSettingsDialog();
  ASSERT_TRUE(until([&] { return screen->dialog() && screen->dialog()->get_mapped(); }));
  std::vector<ProfileIdentityRow*> rows;
  collect(*screen->dialog(), rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->proxyEntry().get_text(), "socks5://127.0.0.1:1080");
  EXPECT_TRUE(rows[1]->privateCheck().get_active());

  rows[0]->proxyEntry().set_text("gopher://127.0.0.1:70");
  // Checked without a wait: the row judges the text as soon as it changes.
  EXPECT_TRUE(rows[0]->problemLabel().get_visible());
  EXPECT_NE(std::string(rows[0]->problemLabel().get_text()).find("Not saved"), std::string::npos);
  // Changing the switch makes the row save while the refused text is still in the entry. Once
  // isPrivate has arrived, the old proxy must still be there.
  rows[0]->privateCheck().set_active(true);
  ASSERT_TRUE(until([&] { return harness->app().config().profiles[0].isPrivate; }));
  EXPECT_EQ(harness->app().config().profiles[0].proxy, "socks5://127.0.0.1:1080")
      << "the refused text never reaches the settings";

  rows[0]->proxyEntry().set_text("none");
  EXPECT_FALSE(rows[0]->problemLabel().get_visible());
  // Moves the loop's clock on by 250 ms, which gives a delayed save time to run without really
  // sleeping.
  harness->loop.advance(milliseconds(250));
  EXPECT_TRUE(until([&] { return harness->app().config().profiles[0].proxy == "none"; }));
}

}  // namespace
}  // namespace quill
