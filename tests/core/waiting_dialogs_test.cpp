#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

// The app over the stand-in host with two tiles: the host hears which one the user is in, and
// the tiles whose page holds a dialog say so until it is shown.
class WaitingDialogsTest : public testing::TempHomeTest {
 protected:
  WaitingDialogsTest() {
    AppConfig config;
    config.layout.tiles = 4;
    harness = std::make_unique<AppHarness>(config);
    harness->start();
    for (const char* url : {"https://a.example/", "https://b.example/"})
      harness->run(app().browserController().openTile(url));
    ids = harness->tileIds();
    harness->settle();
  }

  BrowserAppState& app() { return harness->app(); }
  WaitingDialogs& dialogs() { return app().waitingDialogs(); }
  void report(const std::string& tileId, bool waiting) {
    harness->host.sendEvent("pageDialogWaiting",
                            Value::map({{"tileId", tileId}, {"waiting", waiting}}));
    harness->settle();
  }
  std::vector<std::string> activeTileCalls() const {
    std::vector<std::string> told;
    for (const auto& call : harness->host.calls()) {
      if (call.method == "setActiveTile") told.push_back(call.arguments.stringOr("tileId"));
    }
    return told;
  }

  std::unique_ptr<AppHarness> harness;
  std::vector<std::string> ids;
};

TEST_F(WaitingDialogsTest, TheHostHearsOfEachActiveTileOnce) {
  ASSERT_EQ(ids.size(), 2u);
  const std::vector<std::string> told = activeTileCalls();
  ASSERT_EQ(told.size(), 2u) << "each new tile became the active one";
  const std::string other = told[0];
  harness->host.clearCalls();
  app().tileManager().switchToTile(other);
  harness->settle();
  app().tileManager().switchToTile(other);
  harness->settle();
  EXPECT_EQ(activeTileCalls(), (std::vector<std::string>{other}));
}

// The app's Settings or Help has the keys: the active tile's page waits too, until it closes.
TEST_F(WaitingDialogsTest, WhileAnAppDialogIsOpenTheUserIsInNoTile) {
  const std::string active = *app().tileManager().activeTileId();
  for (const AppDialog dialog : {AppDialog::settings, AppDialog::help}) {
    harness->host.clearCalls();
    app().focus().dialogOpened(dialog);
    harness->settle();
    EXPECT_EQ(activeTileCalls(), (std::vector<std::string>{""}));
    app().tileManager().switchToTile(ids[0] == active ? ids[1] : ids[0]);
    app().tileManager().switchToTile(active);
    harness->settle();
    app().focus().dialogClosed(dialog);
    harness->settle();
    EXPECT_EQ(activeTileCalls(), (std::vector<std::string>{"", active}));
  }
}

TEST_F(WaitingDialogsTest, ATileWaitsWhileItsPageHoldsADialogAndNoLongerOnceClosed) {
  int changes = 0;
  dialogs().addListener([&] { ++changes; });
  report(ids[0], true);
  EXPECT_TRUE(dialogs().waiting(ids[0]));
  EXPECT_FALSE(dialogs().waiting(ids[1]));
  report(ids[0], true);
  EXPECT_EQ(changes, 1) << "the same report again changes nothing";
  report(ids[0], false);
  EXPECT_FALSE(dialogs().waiting(ids[0]));
  EXPECT_EQ(changes, 2);

  report(ids[1], true);
  harness->run(app().browserController().closeTile(ids[1]));
  harness->settle();
  EXPECT_FALSE(dialogs().waiting(ids[1]));
  report("gone", true);
  EXPECT_FALSE(dialogs().waiting("gone")) << "a late report for a closed tile";
}

}  // namespace
}  // namespace quill
