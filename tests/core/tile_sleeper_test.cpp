/*
 * Tests how tiles that are off screen lose their web view and get it back with their state. Each
 * test leaves a tile behind in a first workspace, moves the harness's clock forward, and reads the
 * calls that reached the fake host: sleepWebView when a tile is put to sleep, createWebView when
 * it wakes. Time passes only when a test advances it, and settling afterwards lets the resulting
 * work finish before anything is checked. The host's call list grows until it is cleared, so the
 * expected counts are totals since the last clearing.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "app_harness.h"
#include "core/config/session_store.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using testing::AppHarness;

AppConfig sleepingAfter(std::int64_t afterMinutes) {
  AppConfig config;
  config.sleepingTiles.afterMinutes = afterMinutes;
  return config;
}

class TileSleeperTest : public testing::TempHomeTest {
 protected:
  static void open(AppHarness& harness, const std::string& url) {
    harness.run(harness.app().browserController().openTile(url));
  }
  // Gives one entry per matching call, in call order and with repeats kept. Comparing the whole
  // list with one id therefore also proves that no other tile was involved and that the call was
  // made once.
  static std::vector<std::string> calls(AppHarness& harness, const std::string& method) {
    std::vector<std::string> tileIds;
    for (const auto& call : harness.host.calls())
      if (call.method == method) tileIds.push_back(call.arguments.stringOr("tileId"));
    return tileIds;
  }
  static std::string createdState(AppHarness& harness, const std::string& tileId) {
    // A tile that got no createWebView call gives this text, so a failure can be told apart from a
    // view created with an empty state. With several calls for one tile, the last one wins.
    std::string state = "(not created)";
    for (const auto& call : harness.host.calls()) {
      if (call.method == "createWebView" && call.arguments.stringOr("tileId") == tileId)
        state = call.arguments.stringOr("sessionState");
    }
    return state;
  }
  // One tile in the first workspace, then a second workspace shown with its own tile: the first
  // workspace's tile is off screen from then on.
  static TilePtr tileLeftBehind(AppHarness& harness) {
    open(harness, "https://behind.example/");
    // tiles() covers the active workspace only, so its front has to be taken before addWorkspace
    // switches away.
    const TilePtr behind = harness.app().tileManager().tiles().front();
    // Set while the tile still has its view; this is what the fake host answers when asked for the
    // tile's session state.
    harness.host.sessionStates[behind->tileId] = "back/forward of behind";
    harness.app().tileManager().addWorkspace();
    open(harness, "https://shown.example/");
    harness.settle();
    // Drops the createWebView calls of the two openings, so any later one in a test comes from
    // waking or reopening a tile.
    harness.host.clearCalls();
    return behind;
  }
  static void pass(AppHarness& harness, milliseconds time) {
    harness.loop.advance(time);
    harness.settle();
  }
};

TEST_F(TileSleeperTest, ATileOffScreenForTheSettingsTimeSleepsAndWakesOnceWithItsState) {
  AppHarness harness(sleepingAfter(15));
  harness.start();
  TileSleeper& sleeper = harness.app().tileSleeper();
  const TilePtr behind = tileLeftBehind(harness);
  // The second workspace is active by now, so the same call gives the other tile.
  const TilePtr shown = harness.app().tileManager().tiles().front();

  pass(harness, minutes(14));
  EXPECT_TRUE(calls(harness, "sleepWebView").empty()) << "not before its time";
  // 14 + 1 minutes reach the setting of 15. The extra check interval is needed because sleeping is
  // decided at periodic checks, and the next one may come a little after the limit.
  pass(harness, minutes(1) + TileSleeper::kCheckInterval);
  EXPECT_EQ(calls(harness, "sleepWebView"), (std::vector<std::string>{behind->tileId}))
      << "the shown tile never sleeps";
  EXPECT_TRUE(sleeper.isAsleep(behind->tileId));
  EXPECT_FALSE(harness.host.webViews().contains(behind->tileId));
  EXPECT_TRUE(harness.host.webViews().contains(shown->tileId));
  // The calls are not cleared here, so the total of 1 is still the call from before this hour.
  pass(harness, minutes(60));
  EXPECT_EQ(calls(harness, "sleepWebView").size(), 1u) << "a sleeping tile is not asked again";

  harness.app().tileManager().switchToWorkspace(0);
  harness.settle();
  // Showing the workspace is enough to wake its tile; no tile is activated or loaded by hand.
  EXPECT_EQ(calls(harness, "createWebView"), (std::vector<std::string>{behind->tileId}));
  EXPECT_EQ(createdState(harness, behind->tileId), "back/forward of behind");
  EXPECT_FALSE(sleeper.isAsleep(behind->tileId));
  // Leaves and returns without time passing, so the tile has no chance to sleep again and its view
  // must simply be reused.
  harness.app().tileManager().switchToWorkspace(1);
  harness.app().tileManager().switchToWorkspace(0);
  harness.settle();
  EXPECT_EQ(calls(harness, "createWebView").size(), 1u) << "an awake tile is not made again";
}

TEST_F(TileSleeperTest, NothingSleepsWhileTheSettingIsZero) {
  AppHarness harness(sleepingAfter(0));
  harness.start();
  tileLeftBehind(harness);
  // A whole day, 1440 minutes: a zero read as "sleep at once" would show up at the first check.
  pass(harness, minutes(24 * 60));
  EXPECT_TRUE(calls(harness, "sleepWebView").empty());
}

TEST_F(TileSleeperTest, ATileTheUserKeepsAwakeSleepsOnlyOnceTheToggleIsOff) {
  AppHarness harness(sleepingAfter(1));
  harness.start();
  const TilePtr behind = tileLeftBehind(harness);
  harness.app().tileSleeper().setKeptAwake(behind->tileId, true);
  // Thirty times the setting of one minute, so only the toggle can be what holds the tile back.
  pass(harness, minutes(30));
  EXPECT_TRUE(calls(harness, "sleepWebView").empty());
  harness.app().tileSleeper().setKeptAwake(behind->tileId, false);
  // One check interval and no further sleep time is added: the tile has long been off screen when
  // the toggle goes off.
  pass(harness, TileSleeper::kCheckInterval);
  EXPECT_EQ(calls(harness, "sleepWebView"), (std::vector<std::string>{behind->tileId}));
}

TEST_F(TileSleeperTest, ATileWhoseDownloadGoesOnStaysAwake) {
  AppHarness harness(sleepingAfter(1));
  harness.start();
  const TilePtr behind = tileLeftBehind(harness);
  // Only the start of the download is reported. With no later event to end it, it counts as
  // running for the whole half hour.
  harness.host.sendEvent("downloadEvent", Value::map({{"downloadId", "d1"},
                                                      {"tileId", behind->tileId},
                                                      {"state", "started"},
                                                      {"url", "https://behind.example/f"},
                                                      {"suggestedName", "f"}}));
  harness.settle();
  pass(harness, minutes(30));
  EXPECT_TRUE(calls(harness, "sleepWebView").empty());
}

TEST_F(TileSleeperTest, APageTheHostKeepsAwakeIsAskedAgainOnlyASleepTimeLater) {
  AppHarness harness(sleepingAfter(10));
  harness.start();
  const TilePtr behind = tileLeftBehind(harness);
  // The host is still asked to put this tile to sleep but keeps its view, so a sleepWebView call
  // alone does not make the tile asleep.
  harness.host.wakefulTiles.insert(behind->tileId);
  pass(harness, minutes(10) + TileSleeper::kCheckInterval);
  EXPECT_EQ(calls(harness, "sleepWebView").size(), 1u);
  EXPECT_FALSE(harness.app().tileSleeper().isAsleep(behind->tileId));
  EXPECT_TRUE(harness.host.webViews().contains(behind->tileId));
  // Nine minutes after the refusal is less than the sleep time of ten, so the total stays at 1.
  // The next step adds the tenth minute and a check interval, and the total becomes 2.
  pass(harness, minutes(9));
  EXPECT_EQ(calls(harness, "sleepWebView").size(), 1u);
  harness.host.wakefulTiles.clear();
  pass(harness, minutes(1) + TileSleeper::kCheckInterval);
  EXPECT_EQ(calls(harness, "sleepWebView").size(), 2u);
  EXPECT_TRUE(harness.app().tileSleeper().isAsleep(behind->tileId));
}

TEST_F(TileSleeperTest, ASleepingTileClosedComesBackWithItsBackForwardList) {
  AppHarness harness(sleepingAfter(1));
  harness.start();
  const TilePtr behind = tileLeftBehind(harness);
  pass(harness, minutes(1) + TileSleeper::kCheckInterval);
  // The rest means something only for a sleeping tile: it has no view left to ask at closing, so
  // its list must come from what was kept when it fell asleep.
  ASSERT_TRUE(harness.app().tileSleeper().isAsleep(behind->tileId));
  harness.run(harness.app().browserController().closeTile(behind->tileId));
  harness.host.clearCalls();
  harness.run(harness.app().pageOpenings().reopenClosedTile());
  ASSERT_EQ(calls(harness, "createWebView").size(), 1u);
  // The id is taken from the call, so the test does not depend on the reopened tile having the id
  // of the closed one.
  const std::string reopened = calls(harness, "createWebView").front();
  EXPECT_EQ(createdState(harness, reopened), "back/forward of behind");
}

TEST_F(TileSleeperTest, ARestoredSessionMakesOnlyTheShownWorkspacesViewsTheOthersOnFirstShowing) {
  {
    // The inner scope ends the first run before the second begins. Both use the same temporary
    // home, which is how the saved session reaches the restarted app.
    AppHarness harness;
    harness.start();
    open(harness, "https://a1.example/");
    harness.app().tileManager().addWorkspace();
    open(harness, "https://b1.example/");
    open(harness, "https://b2.example/");
    harness.app().tileManager().addWorkspace();
    open(harness, "https://c1.example/");
    // allTiles() reaches every workspace, unlike tiles(). Each state carries its tile's address,
    // so a mix-up between tiles would be visible.
    for (const TilePtr& tile : harness.app().tileManager().allTiles())
      harness.host.sessionStates[tile->tileId] = "state of " + tile->url;
    // The middle workspace is made active before saving, so a restart that fell back to the first
    // or the last one would fail.
    harness.app().tileManager().switchToWorkspace(1);
    harness.run(harness.app().session().onExitRequested());
  }
  AppHarness restarted;
  restarted.start();
  const TileManager& tiles = restarted.app().tileManager();
  ASSERT_EQ(tiles.workspaces().size(), 3u);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 1u);
  std::vector<std::string> created;
  for (const auto& call : restarted.host.calls())
    if (call.method == "createWebView") created.push_back(call.arguments.stringOr("url"));
  // The order of creation does not matter to this test, so both sides are compared sorted.
  std::sort(created.begin(), created.end());
  EXPECT_EQ(created, (std::vector<std::string>{"https://b1.example/", "https://b2.example/"}));
  // A restored tile without a view counts as asleep, although it was not put to sleep in this run.
  EXPECT_TRUE(restarted.app().tileSleeper().isAsleep(tiles.workspaces()[0].tiles[0]->tileId));

  restarted.host.clearCalls();
  restarted.app().tileManager().switchToWorkspace(2);
  restarted.settle();
  const TilePtr c1 = tiles.workspaces()[2].tiles[0];
  EXPECT_EQ(calls(restarted, "createWebView"), (std::vector<std::string>{c1->tileId}));
  EXPECT_EQ(createdState(restarted, c1->tileId), "state of https://c1.example/");
}

}  // namespace
}  // namespace quill
