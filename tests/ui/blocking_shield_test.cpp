/*
 * Drives the blocking shield of a tile through the real screen and checks each effect where it
 * lands: the button's own state, the calls recorded by the fake host, the allowances file and the
 * list in the settings. The fixture opens one news tile with a label in place of the web view, and
 * press() works the popover as a user would. Effects arrive through the loop, so most checks wait
 * with until() before comparing. A last plain test covers the shield's wording without a screen.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <sys/stat.h>

#include <string>

#include "base/channel/webview_calls.h"
#include "base/utils/files.h"
#include "base/utils/json.h"
#include "core/blocking/blocking_allowances.h"
#include "screen_test.h"
#include "ui/modals/blocking_exceptions_section.h"

namespace quill {
namespace {

constexpr const char* kNews = "https://news.example/today";

// The real screen over the coordinator on virtual time: the shield in the tile bar, its
// popover's actions, and what reaches the host and the file beside the settings.
class BlockingShieldTest : public testing::ScreenTest {
 protected:
  BlockingShieldTest() : ScreenTest(AppConfig()) {
    // Registered before the tile is opened, since the tile's view is built by this factory. The
    // label is managed, so the container it is put in owns it.
    views.registerFactory(webview_channel::kEmbeddedViewType,
                          [](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            return Gtk::make_managed<Gtk::Label>("web:" + parameters.tileId);
                          });
    harness->run(harness->app().browserController().openTile(std::string(kNews)));
    tileId = *harness->app().tileManager().activeTileId();
    EXPECT_TRUE(until([&] { return screen->tileArea().tileView(tileId) != nullptr; }));
  }

  BlockingShieldButton& shield() { return screen->tileArea().tileView(tileId)->blockingShield(); }
  // As the user does: the popover opens, then its button is pressed.
  void press(Gtk::Button& button) {
    // The button is activated once it is mapped, that is, once the popover is really showing. A
    // failed assertion leaves only this helper, and the test itself goes on.
    shield().popup();
    ASSERT_TRUE(until([&] { return button.get_mapped(); }));
    button.activate();
  }
  int callsOf(const std::string& method) const {
    int count = 0;
    // Adds 1 for each call that has both this method and this tile's id; calls for other tiles are
    // left out.
    for (const auto& call : harness->host.calls())
      count += call.method == method && call.arguments.stringOr("tileId") == tileId;
    return count;
  }
  std::optional<SetBlockingAllowancesArguments> lastAllowances() const {
    std::optional<SetBlockingAllowancesArguments> last;
    // Walks the whole record and lets later calls overwrite earlier ones, so the newest list
    // remains. Empty means the host was sent none.
    for (const auto& call : harness->host.calls()) {
      if (call.method == SetBlockingAllowancesArguments::kMethod)
        last = SetBlockingAllowancesArguments::decode(call.arguments);
    }
    return last;
  }

  std::string tileId;
};

TEST_F(BlockingShieldTest, AllowingASiteReloadsItRemembersItPerProfileAndBlockAgainUndoesIt) {
  harness->settle();
  ASSERT_TRUE(shield().get_visible());
  EXPECT_TRUE(shield().shield().active);
  EXPECT_EQ(shield().heading().get_text(), "Blocking ads and trackers on news.example");
  EXPECT_EQ(shield().siteActionButton().get_label(), "Allow ads on this site");
  // Taken as a baseline, so reloads made while the tile was opening do not disturb the counts:
  // allowing must give one more, blocking again two more.
  const int reloads = callsOf(webview_method::kReload);

  press(shield().siteActionButton());
  EXPECT_TRUE(until([&] { return !shield().shield().active; }));
  EXPECT_EQ(shield().siteActionButton().get_label(), "Block again");
  EXPECT_FALSE(shield().reloadWithoutButton().get_visible());
  EXPECT_EQ(callsOf(webview_method::kReload), reloads + 1);
  ASSERT_TRUE(lastAllowances());
  EXPECT_EQ(*lastAllowances(), (SetBlockingAllowancesArguments{ProfileId(1), {"news.example"}}));
  const std::string path = BlockingAllowances::defaultPath();
  // The file is written some time after the shield has changed, so it is waited for before its
  // mode and content are read.
  ASSERT_TRUE(until([&] { return fileExists(path); }));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask strips the file type bits from the mode and leaves the permissions: read and write
  // for the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Compared as parsed values, so spacing in the written file does not matter.
  EXPECT_EQ(parseJsonText(*readFileIfExists(path)),
            parseJsonText(R"({"profiles": {"1": ["news.example"]}})"));

  press(shield().siteActionButton());
  EXPECT_TRUE(until([&] { return shield().shield().active; }));
  // Undoing the last exception sends an empty list for the profile, which replaces the earlier one
  // at the host.
  EXPECT_EQ(*lastAllowances(), (SetBlockingAllowancesArguments{ProfileId(1), {}}));
  EXPECT_EQ(callsOf(webview_method::kReload), reloads + 2);
}

TEST_F(BlockingShieldTest, ReloadWithoutBlockingAsksTheHostOnceForThisTile) {
  harness->settle();
  press(shield().reloadWithoutButton());
  EXPECT_TRUE(until([&] { return callsOf(webview_method::kReloadWithoutBlocking) == 1; }));
  EXPECT_EQ(callsOf(webview_method::kReload), 0);
  EXPECT_TRUE(shield().shield().active) << "only that one load goes without the lists";
}

TEST_F(BlockingShieldTest, TheSettingsListEachProfilesExceptionsAndBlockAgainThere) {
  harness->settle();
  // Managed, so the window it is placed in owns the section; the reference below is valid until
  // that window is destroyed at the end.
  auto* shown = Gtk::make_managed<BlockingExceptionsSection>(harness->app().blockingAllowances(),
                                                             harness->app().config().profiles);
  BlockingExceptionsSection& section = *shown;
  Gtk::Window settings;
  settings.set_child(section);
  settings.present();
  EXPECT_TRUE(section.rowTexts().empty());
  press(shield().siteActionButton());
  EXPECT_TRUE(
      until([&] { return section.rowTexts() == std::vector<std::string>{"1 · news.example"}; }));
  Gtk::Button* blockAgain = nullptr;
  // The section does not expose its row buttons, so they are found by shape: a direct child that
  // is a box whose last child is a button. With one exception listed there is one such row.
  for (Gtk::Widget* row = section.get_first_child(); row; row = row->get_next_sibling()) {
    if (auto* box = dynamic_cast<Gtk::Box*>(row)) {
      if (auto* button = dynamic_cast<Gtk::Button*>(box->get_last_child())) blockAgain = button;
    }
  }
  ASSERT_TRUE(blockAgain);
  ASSERT_TRUE(until([&] { return blockAgain->get_mapped(); }));
  blockAgain->activate();
  EXPECT_TRUE(until([&] { return section.rowTexts().empty(); }));
  EXPECT_TRUE(until([&] { return shield().shield().active; }));
  settings.destroy();
}

TEST(BlockingShieldText, FollowsThePageTheProfileAndTheSite) {
  // Without a site the shield is hidden, even though the second argument is true. With that
  // argument false it is shown but inactive and offers neither action.
  EXPECT_FALSE(BlockingShield::of(std::nullopt, true, false).shown);
  const BlockingShield off = BlockingShield::of("news.example", false, false);
  EXPECT_TRUE(off.shown);
  EXPECT_FALSE(off.active);
  EXPECT_TRUE(off.siteAction.empty());
  EXPECT_FALSE(off.canReloadWithoutBlocking);
  EXPECT_EQ(BlockingShield::of("news.example", true, true).heading,
            "Ads are allowed on news.example");
}

}  // namespace
}  // namespace quill
