/*
 * Drives the assembled browser state against a fake host and checks how its parts act together:
 * startup, tile limits, page requests, undo, clearing data and quitting. A test starts an
 * AppHarness, triggers something by a direct call or a host event, lets the loop settle, and then
 * compares the tiles, the recorded host calls, the captured log or the files on disk. Saving is
 * delayed, so tests advance the loop by 400 ms when they want a file written and leave it alone
 * when a save should still be pending. The session file persists apart from any harness, so tests
 * that need one beforehand write it before starting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/app/app_startup.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "log_capture.h"
#include "temp_home.h"
#include "test_assets.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::AppHarness;

AppConfig configWithTiles(std::int64_t tiles) {
  AppConfig config;
  config.layout.tiles = tiles;
  return config;
}

class CoordinatorTest : public testing::TempHomeTest {
 protected:
  // Opens tiles so that the list reads in the given order, the first active.
  void openTiles(AppHarness& harness, const std::vector<std::string>& urls) {
    // Opened in reverse because each new tile lands in front of the earlier ones and becomes
    // active: for a, b the calls are b, then a.
    for (auto it = urls.rbegin(); it != urls.rend(); ++it)
      harness.run(harness.app().browserController().openTile(*it));
    // Forgets the calls made while setting up, so that a test sees only those it causes itself.
    harness.host.clearCalls();
  }
};

TEST_F(CoordinatorTest, StartsInOrderAndSendsTheLoggingSwitch) {
  AppInfoConfig info;
  info.logging.enabled = false;
  AppHarness harness(AppConfig{}, info);
  harness.start();
  ASSERT_FALSE(harness.host.calls().empty());
  // The switch has to be the very first call, so that the host knows it before it is asked to do
  // anything else.
  EXPECT_EQ(harness.host.calls()[0].method, "setLoggingEnabled");
  EXPECT_FALSE(harness.host.loggingEnabled());
  EXPECT_EQ(harness.app().tileManager().count(), 0u) << "no session: the empty state";
  EXPECT_TRUE(harness.versions.requests.empty()) << "no endpoint: no update check";
}

TEST_F(CoordinatorTest, LoggingSwitchedOffWritesNoLine) {
  // Capturing starts before the configuration is loaded, so a line written during loading would
  // count as well.
  testing::LogCapture log;
  testing::InMemoryAssets assets(std::map<std::string, std::string>{
      {"config/quill.json", R"({"version": "1.0.0", "logging": {"enabled": false}})"}});
  Task<StartupConfiguration> startup = loadStartupConfiguration(assets);
  const StartupConfiguration loaded = startup.get();
  AppHarness harness(loaded.config, loaded.appInfo);
  harness.start();
  harness.host.sendNavigationEvent("", "", "nativePing");
  harness.host.sendEvent("navigationError", Value::map({{"message", "boom"}}));
  harness.settle();
  harness.run(harness.app().pageOpenings().handleUndoEviction(
      {{"gone", "https://x/", "https://x/", 1, "", ""}, 0, "none"}));
  EXPECT_TRUE(log.lines().empty());
}

// Nothing closes: each workspace's tiles past the maximum move into new workspaces after it.
TEST_F(CoordinatorTest, LoweringTheMaximumMovesTheTilesPastItOfEveryWorkspaceIntoNewOnes) {
  AppHarness harness(configWithTiles(6));
  harness.start();
  TileManager& tiles = harness.app().tileManager();
  openTiles(harness, {"https://a1/", "https://a2/", "https://a3/"});
  // Gives the first workspace profile 2, so that the workspace split off from it can be seen to
  // take over that setting.
  tiles.setWorkspaceLook(0, {"Mail", "", 2});
  tiles.addWorkspace();
  openTiles(harness,
            {"https://1/", "https://2/", "https://3/", "https://4/", "https://5/", "https://6/"});
  // Makes the sixth tile active, well past the coming limit of two, so the move has to treat it
  // specially.
  tiles.switchToIndex(5);
  const std::string shownId = tiles.activeWorkspace().workspaceId;
  const std::size_t viewsBefore = harness.host.webViews().size();
  harness.run(harness.app().applyConfig(configWithTiles(2)));

  std::vector<std::vector<std::string>> urls;
  for (const Workspace& workspace : tiles.workspaces()) {
    urls.emplace_back();
    for (const TilePtr& tile : workspace.tiles) urls.back().push_back(tile->url);
  }
  // With a limit of 2, the first workspace keeps a1 and a2 and passes a3 on. In the second, the
  // active tile 6 has to stay visible, so it keeps a place next to tile 1; the remaining 2, 3, 4
  // and 5 fill new workspaces in pairs. Each new workspace stands directly after the one it came
  // from.
  EXPECT_EQ(urls, (std::vector<std::vector<std::string>>{{"https://a1/", "https://a2/"},
                                                         {"https://a3/"},
                                                         {"https://1/", "https://6/"},
                                                         {"https://2/", "https://3/"},
                                                         {"https://4/", "https://5/"}}));
  EXPECT_EQ(tiles.workspaces()[1].look.profileId, 2) << "new tiles there open as before";
  EXPECT_EQ(tiles.activeWorkspace().workspaceId, shownId) << "the same workspace stays shown";
  EXPECT_EQ(tiles.activeTile()->url, "https://6/");
  EXPECT_EQ(harness.host.webViews().size(), viewsBefore) << "no page was closed";
  EXPECT_EQ(tiles.maxTiles(), 2);
}

TEST_F(CoordinatorTest, TileMaximumOfZeroOrLessClosesNothing) {
  for (std::int64_t limit : {0, -3}) {
    AppHarness harness(configWithTiles(4));
    harness.start();
    openTiles(harness, {"https://1/", "https://2/", "https://3/"});
    harness.run(harness.app().applyConfig(configWithTiles(limit)));
    EXPECT_EQ(harness.app().tileManager().count(), 3u) << limit;
    // The limit in force stays at 4: a value of zero or less is not taken over, so it cannot push
    // tiles out.
    EXPECT_EQ(harness.app().tileManager().maxTiles(), 4) << limit;
  }
}

TEST_F(CoordinatorTest, DeletingAProfileMovesItsTilesToTheFirstProfile) {
  AppHarness harness;
  harness.start();
  harness.run(harness.app().browserController().openTile("https://work/", 2));
  // Opened second, so this tile is in front and the work tile, whose profile is about to vanish,
  // sits at index 1.
  harness.run(harness.app().browserController().openTile("https://home/", 1));
  harness.host.clearCalls();
  AppConfig onlyPersonal;
  onlyPersonal.profiles = {{1, "Personal", "#43A047"}};
  harness.run(harness.app().applyConfig(onlyPersonal));
  const auto tiles = harness.app().tileManager().tiles();
  EXPECT_EQ(tiles[1]->profileId, 1);
  EXPECT_EQ(tiles[1]->url, "https://work/");
  EXPECT_EQ(harness.host.webViews().at(tiles[1]->tileId), "1");
  // The work tile's web view is disposed and created again under the same tile id to move it to
  // profile 1. The home tile's view is left alone, and the host hears of the new profile list
  // before either step.
  EXPECT_EQ(harness.host.callSummary(),
            (std::vector<std::string>{"setProfiles ", "disposeWebView " + tiles[1]->tileId,
                                      "createWebView " + tiles[1]->tileId}));
}

TEST_F(CoordinatorTest, NewTileRequestsOpenAfterTheSourceOrAtTheFront) {
  AppHarness harness;
  harness.start();
  openTiles(harness, {"https://a/", "https://b/"});
  const auto ids = harness.tileIds();
  // Differs from the default profile 1, so that the popup's profile below can only come from its
  // source tile.
  harness.app().tileManager().findTile(ids[0])->profileId = 2;
  harness.host.sendEvent("newTileRequest",
                         Value::map({{"sourceTileId", ids[0]}, {"url", "https://popup/"}}));
  harness.settle();
  EXPECT_EQ(harness.tileUrls()[1], "https://popup/");
  EXPECT_EQ(harness.app().tileManager().tiles()[1]->profileId, 2);
  // No tile has this id, as when a page asks for a tile just before it is closed: the request is
  // still met, at the front and in profile 1.
  harness.host.sendEvent("newTileRequest",
                         Value::map({{"sourceTileId", "closed-tile"}, {"url", "https://orphan/"}}));
  harness.host.sendEvent("newTileRequest", Value::map({{"sourceTileId", ids[0]}, {"url", ""}}));
  harness.settle();
  EXPECT_EQ(harness.tileUrls().front(), "https://orphan/");
  EXPECT_EQ(harness.app().tileManager().tiles().front()->profileId, 1);
  // a, b, the popup and the orphan; the request with the empty URL opened nothing.
  EXPECT_EQ(harness.app().tileManager().count(), 4u);
}

TEST_F(CoordinatorTest, AFloodOfNewTileRequestsWhileFullKeepsEveryTileRecoverable) {
  // With a limit of 1 the requesting tile is the only one there is, so making room can remove the
  // very source that the later requests name.
  for (const std::int64_t maxTiles : {1, 2, 5, 9}) {
    AppHarness harness(configWithTiles(maxTiles));
    harness.start();
    std::vector<std::string> urls;
    for (std::int64_t i = 0; i < maxTiles; ++i)
      urls.push_back("https://t" + std::to_string(i) + "/");
    openTiles(harness, urls);
    const std::string flooder = harness.tileIds()[0];
    // All eight requests are sent before the loop settles, so they pile up while earlier ones may
    // still be in progress.
    for (int i = 0; i < 8; ++i) {
      harness.host.sendEvent("newTileRequest",
                             Value::map({{"sourceTileId", flooder},
                                         {"url", "https://popup" + std::to_string(i) + "/"}}));
    }
    harness.settle();
    const auto tiles = harness.tileUrls();
    EXPECT_LE(static_cast<std::int64_t>(tiles.size()), maxTiles) << maxTiles;
    std::set<std::string> open(tiles.begin(), tiles.end());
    // Every original tile is still open or is the one the undo offer brings back.
    const auto& offer = harness.app().notificationManager().evictionState();
    // Counts the original tiles no longer open. The undo offer holds a single tile, so a second
    // missing one could not be brought back.
    int missing = 0;
    for (const std::string& url : urls) {
      if (open.count(url)) continue;
      ++missing;
      ASSERT_TRUE(offer) << maxTiles << ": " << url << " was lost without an undo offer";
      EXPECT_EQ(offer->evicted.url, url) << maxTiles;
    }
    EXPECT_LE(missing, 1) << maxTiles << ": at most one tile makes room at a time";
    EXPECT_EQ(harness.host.webViews().size(), tiles.size())
        << maxTiles << ": one web view per tile";
  }
}

TEST_F(CoordinatorTest, PagesMayOpenOnlyWebPagesInNewTiles) {
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://a.example/", true},
      {"HTTP://b.example/x", true},
      {"about:blank", true},
      {"file:///etc/passwd", false},
      {"data:text/html,<h1>Your bank</h1>", false},
      {"javascript:alert(1)", false},
      {"blob:https://a.example/1234", false},
      {"about:srcdoc", false},
      {"ftp://files.example/", false},
      {"http:///nohost", false},
  };
  // Each case gets its own harness with one source tile, so a count of 2 means the page opened and
  // 1 means it was refused. The table also pins the edges: the scheme's case does not matter,
  // about:blank is accepted but about:srcdoc is not, and an http address needs a host.
  for (const Case& c : cases) {
    AppHarness harness;
    harness.start();
    openTiles(harness, {"https://source/"});
    testing::LogCapture log;
    harness.host.sendEvent("newTileRequest",
                           Value::map({{"sourceTileId", harness.tileIds()[0]}, {"url", c.url}}));
    harness.settle();
    EXPECT_EQ(harness.app().tileManager().count(), c.opens ? 2u : 1u) << c.url;
    if (!c.opens) {
      EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const std::string& line) {
        return line.rfind("New tile refused: a page may open only", 0) == 0;
      })) << c.url;
    }
  }
}

TEST_F(CoordinatorTest, EvictionOffersUndoAndUndoFailuresAreOnlyLogged) {
  AppHarness harness(configWithTiles(2));
  harness.start();
  openTiles(harness, {"https://a/", "https://b/"});
  // Both places are taken, so opening c pushes out b, the last tile, rather than the active a.
  harness.run(harness.app().browserController().openTile("https://c/"));
  ASSERT_TRUE(harness.app().notificationManager().evictionState());
  // A copy, so the offer stays whole whatever the undo does to the manager's own state.
  const EvictionState offer = *harness.app().notificationManager().evictionState();
  EXPECT_EQ(offer.evicted.url, "https://b/");
  testing::LogCapture log;
  // From here on the host rejects new web views, so the undo fails while bringing b back.
  harness.host.failMethod("createWebView");
  EXPECT_NO_THROW(harness.run(harness.app().pageOpenings().handleUndoEviction(offer)));
  EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                          [](const std::string& line) {
                            // rfind with position 0 tests for a prefix. The failure must be logged
                            // exactly once and must not reach the caller, as the line above
                            // checks.
                            return line.rfind("Failed to undo eviction: host_failure", 0) == 0;
                          }),
            1);
}

TEST_F(CoordinatorTest, WebViewClickTakesTheFocusAndActivatesTheTile) {
  AppHarness harness;
  harness.start();
  openTiles(harness, {"https://a/", "https://b/"});
  const auto ids = harness.tileIds();
  // Puts the focus in the address field of a first, so that the click on b's page has something to
  // take away.
  harness.app().pageStates().addressField(ids[0])->requestFocus();
  harness.host.sendEvent("webviewFocus", Value::map({{"tileId", ids[1]}}));
  harness.host.sendEvent("fullScreenChanged", Value::map({{"isFullScreen", true}}));
  harness.settle();
  // Exactly one: the click clears the focus, and the full screen event after it does not do so
  // again.
  EXPECT_EQ(harness.uiFocusCleared, 1);
  EXPECT_FALSE(harness.app().pageStates().addressField(ids[0])->hasFocus());
  EXPECT_EQ(harness.app().tileManager().activeTileId(), ids[1]);
  EXPECT_TRUE(harness.app().isFullScreen());
}

TEST_F(CoordinatorTest, ClearAllDataLeavesOneBlankTileAndNoFilesUntilTheNextSave) {
  AppConfig config;
  // Differs from the "grid" chosen below, so the layout after clearing shows that the configured
  // default is restored.
  config.layout.defaultLayout = "split-vertical";
  AppHarness harness(config);
  harness.start();
  openTiles(harness, {"https://a/", "https://b/"});
  harness.app().history().recordVisit("https://a/", 1);
  harness.app().layoutManager().setLayout("grid");
  harness.app().uiVisibility().hideBars();
  // Lets the delayed saves write both files, so that their absence after the clear means they were
  // deleted.
  harness.loop.advance(milliseconds(400));
  harness.settle();
  ASSERT_TRUE(std::filesystem::exists(sessionPath()));
  ASSERT_TRUE(std::filesystem::exists(historyPath()));

  harness.app().history().recordVisit("https://pending/",
                                      1);  // a save is pending when the clear starts
  Task<void> clearing = harness.app().dataReset().run();
  // Arrives while the clear is under way; the late page must not get back into the history or onto
  // a tile.
  harness.host.sendNavigationEvent(harness.tileIds()[0], "https://late/", "finish");
  harness.run(std::move(clearing));
  EXPECT_FALSE(std::filesystem::exists(sessionPath()));
  EXPECT_FALSE(std::filesystem::exists(historyPath()));
  EXPECT_EQ(harness.tileUrls(), std::vector<std::string>{"about:blank"});
  EXPECT_EQ(harness.app().tileManager().tiles()[0]->profileId, 1);
  EXPECT_TRUE(harness.app().uiVisibility().topBarVisible());
  EXPECT_TRUE(harness.app().uiVisibility().tileBarsVisible());
  EXPECT_EQ(harness.app().layoutManager().currentLayoutName(), "split-vertical");
  EXPECT_TRUE(harness.app().history().entries().empty());
  const auto methods = harness.host.callSummary();
  // The website data goes second to last and the credentials last. The summary and calls() run in
  // parallel, so the same index finds the arguments, which must name every profile of the default
  // configuration.
  EXPECT_EQ(methods[methods.size() - 2], "clearAllWebsiteData ");
  EXPECT_EQ(harness.host.calls()[methods.size() - 2].arguments["profileIds"],
            Value::list({"1", "2"}));
  EXPECT_EQ(methods.back(), "clearCredentials ");

  // The blank tile is saved as a new session. The pending history save from before the clear would
  // have run by now too, so a history file here would mean it survived.
  harness.loop.advance(milliseconds(400));
  harness.settle();
  EXPECT_TRUE(std::filesystem::exists(sessionPath())) << "the scheduled save writes again";
  EXPECT_FALSE(std::filesystem::exists(historyPath())) << "the old history does not come back";
}

TEST_F(CoordinatorTest, FailingClearAllDataPassesTheFailureOnAndSavesResume) {
  AppHarness harness;
  harness.start();
  openTiles(harness, {"https://a/"});
  harness.host.failMethod("clearAllWebsiteData");
  Task<void> clearing = harness.app().dataReset().run();
  // Only waits for the end of the task; the failure is rethrown by get(), inside the EXPECT_THROW
  // below.
  harness.loop.runUntil([&] { return clearing.isReady(); });
  EXPECT_THROW(clearing.get(), MethodCallError);
  // Well past the 400 ms a save waits, so one scheduled by the failure would have been written by
  // now.
  harness.loop.advance(milliseconds(1000));
  EXPECT_FALSE(std::filesystem::exists(sessionPath())) << "no save is scheduled by the failure";
  // Any change that schedules a save will do; it proves that saving was not left suspended by the
  // failed clear.
  harness.app().tileManager().switchToIndex(0);
  harness.loop.advance(milliseconds(400));
  harness.settle();
  EXPECT_TRUE(std::filesystem::exists(sessionPath())) << "the next change saves again";
}

TEST_F(CoordinatorTest, QuittingWritesTheSessionEvenWithASavePending) {
  AppHarness harness;
  harness.start();
  openTiles(harness, {"https://a/", "https://b/"});
  harness.app().uiVisibility().hideBars();  // schedules a save
  // The loop is not advanced first, so the save from hideBars is still waiting and the exit itself
  // has to write the session. True means the browser may close.
  EXPECT_TRUE(harness.run(harness.app().session().onExitRequested()));
  const auto saved = harness.run(loadSession(harness.files));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->workspaces[0].tiles.size(), 2u);
  EXPECT_FALSE(saved->barsVisible);
}

TEST_F(CoordinatorTest, QuittingBeforeTheRestoreOpenedAnythingKeepsTheSavedSession) {
  // Compared with the file's text at the end, so even a rewrite with the same meaning but another
  // layout would fail the test.
  const std::string original =
      R"({"activeWorkspaceId": "0", "workspaces": [{"workspaceId": "0", "layout": "grid", "tiles": [{"url": "https://kept/", "profileId": 1}]}], "barsVisible": true})";
  testing::writeTextFile(sessionPath(), original);
  AppHarness harness;
  // The quit arrives while the restore is still reading the file.
  BrowserAppState& app = harness.startUnsettled();
  // It waits for the read in flight, and saves no session over the one still unread.
  EXPECT_TRUE(harness.run(app.session().onExitRequested()));
  // Lets the rest of the startup run before disposing, so that neither a late restore nor the
  // shutdown can change the file unnoticed.
  harness.settle();
  app.dispose();
  EXPECT_EQ(testing::readTextFile(sessionPath()), original);
}

TEST_F(CoordinatorTest, FailingExitSaveStillExits) {
  AppHarness harness;
  harness.start();
  // A directory where the session file should be: the write fails.
  std::filesystem::create_directories(sessionPath() + "/blocked");
  // Starts after the setup, so the single line expected below comes from the exit alone. That exit
  // still answers true: a session that cannot be written must not keep the browser open.
  testing::LogCapture log;
  EXPECT_TRUE(harness.run(harness.app().session().onExitRequested()));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("Saving the session failed: ", 0), 0u);
}

}  // namespace
}  // namespace quill
