/*
 * Checks when the session is written: after a delay following a change, not while a hold is in
 * place, and at exit. Changes to the tiles reach the keeper through the listeners it attaches, so
 * the tests restore first, attach next and then open tiles. The virtual clock shows the delay to
 * the millisecond. Exit also runs the flushes handed to the keeper, in the order given, and a
 * session that was never restored is left as it is on disk.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_harness.h"
#include "base/utils/files.h"
#include "core/app/session_keeper.h"
#include "temp_home.h"

namespace quill {
namespace {

// The keeper over real tiles, layout and bars against the stand-in host, without the rest of
// the app; the other stores' exit flushes only say that they ran.
class SessionKeeperTest : public testing::TempHomeTest {
 protected:
  SessionKeeperTest() {
    tiles.addListener([this] { pages.followTiles(); });
  }
  // The keeper goes first, since it works on the tile states and, through them, on the host, which
  // are shut down after it.
  ~SessionKeeperTest() override {
    keeper.dispose();
    tileStates.dispose();
    host.dispose();
  }

  // Drives the loop until the task is done, then runs what else is due, so a check that follows
  // sees the after-effects too. The result is taken last.
  template <typename T>
  T run(Task<T> task) {
    loop.runUntil([&] { return task.isReady(); });
    loop.runPending();
    return task.get();
  }
  void openTile(const std::string& url) { run(controller.openTile(url)); }

  // The order of these members matters: many hold references to ones declared above them, which
  // are therefore built earlier and destroyed later.
  testing::VirtualEventLoop loop;
  InProcessChannel channel{"browser/webview", loop};
  testing::FakeHost fakeHost{channel.hostEnd(), loop};
  testing::RecordingProbes probes;
  FileQueue files{testing::inlineRunner(loop)};
  SaveTracker saves{loop};
  WebViewHost host{channel.appEnd(), loop};
  TileManager tiles{4};
  LayoutManager layout{LayoutConfig{}};
  UiVisibilityState visibility;
  BrowserController controller{tiles, host, loop, 1, probes};
  TileStateKeeper tileStates{loop, files, saves, host, tiles};
  WorkspaceLayouts workspaceLayouts{tiles, layout};
  ScreenHooks hooks;
  TilePageStates pages{tiles, nullptr, nullptr};
  FocusPolicy focus{tiles, pages, hooks};
  std::vector<std::string> flushed;
  SessionKeeper keeper{
      loop,
      files,
      saves,
      SessionParts{tiles, layout, visibility, controller, tileStates, workspaceLayouts},
      focus,
      Milliseconds{400},
      {[this]() -> Task<void> {
         flushed.push_back("history");
         co_return;
       },
       [this]() -> Task<void> {
         flushed.push_back("downloads");
         co_return;
       }},
      nullptr};
};

TEST_F(SessionKeeperTest, ChangesWithinTheDelayAreSavedOnceAfterIt) {
  run(keeper.restore());
  ASSERT_TRUE(keeper.restoreStarted());
  keeper.attachListeners();
  openTile("https://a.example/");
  openTile("https://b.example/");
  // Both tiles open without the clock moving, so the 400 ms end one millisecond after this point,
  // and a single write holds both.
  loop.advance(Milliseconds{399});
  EXPECT_FALSE(fileExists(sessionPath()));
  loop.advance(Milliseconds{1});
  loop.runPending();
  ASSERT_TRUE(fileExists(sessionPath()));
  const std::string saved = testing::readTextFile(sessionPath());
  EXPECT_NE(saved.find("https://a.example/"), std::string::npos);
  EXPECT_NE(saved.find("https://b.example/"), std::string::npos);
}

TEST_F(SessionKeeperTest, HeldSavesWaitForTheirRelease) {
  run(keeper.restore());
  keeper.attachListeners();
  // Kept in an optional so that the test can end the hold at a chosen moment with reset().
  std::optional<SessionKeeper::SaveHold> outer(keeper.holdSaves());
  {
    // Both objects end with this block. If the one moved from released as well, the outer hold
    // would be undone and the file would appear below.
    SessionKeeper::SaveHold inner = keeper.holdSaves();
    // A hold moved on is released once, by its last owner.
    const SessionKeeper::SaveHold moved = std::move(inner);
  }
  openTile("https://a.example/");
  loop.advance(Milliseconds{1000});
  EXPECT_FALSE(fileExists(sessionPath())) << "the outer hold still holds";
  outer.reset();
  keeper.scheduleSave();
  loop.advance(Milliseconds{400});
  loop.runPending();
  EXPECT_TRUE(fileExists(sessionPath()));
}

TEST_F(SessionKeeperTest, AnExitBeforeTheRestoreKeepsTheSessionFileAndFlushesTheOthersInTurn) {
  const std::string before = R"({"workspaces": [{"tiles": [{"url": "https://kept.example/"}]}]})";
  testing::writeTextFile(sessionPath(), before);
  // Nothing has been restored, so the keeper knows no tiles. Saving now would replace the user's
  // session with an empty one.
  EXPECT_TRUE(run(keeper.onExitRequested()));
  EXPECT_EQ(testing::readTextFile(sessionPath()), before);
  EXPECT_EQ(flushed, (std::vector<std::string>{"history", "downloads"}));
}

TEST_F(SessionKeeperTest, AnExitAfterTheRestoreWritesAChangeStillWaitingForItsDelay) {
  run(keeper.restore());
  keeper.attachListeners();
  openTile("https://a.example/");
  EXPECT_TRUE(run(keeper.onExitRequested()));
  EXPECT_NE(testing::readTextFile(sessionPath()).find("https://a.example/"), std::string::npos);
  EXPECT_EQ(flushed.size(), 2u);
}

// A newer version's keys, of the session, a workspace and a tile, outlive a save by this one;
// those of a tile closed meanwhile go with it.
TEST_F(SessionKeeperTest, WhatANewerVersionWroteIsWrittenBackWithItsTilesAndWorkspaces) {
  testing::writeTextFile(sessionPath(), R"({"groups": [1], "workspaces": [
      {"pinnedBar": true, "tiles": [{"url": "https://a.example/", "muted": true},
                                    {"url": "https://b.example/", "note": "gone"}]},
      {"tiles": [{"url": "https://c.example/", "reader": {"font": "serif"}}]}]})");
  run(keeper.restore());
  keeper.attachListeners();
  for (const TilePtr& tile : tiles.allTiles()) {
    if (tile->url == "https://b.example/") run(controller.closeTile(tile->tileId));
  }
  EXPECT_TRUE(run(keeper.onExitRequested()));
  const Json saved = Json::parse(testing::readTextFile(sessionPath()));
  EXPECT_EQ(saved["groups"].dump(), "[1]");
  ASSERT_EQ(saved["workspaces"].size(), 2u);
  const Json& first = saved["workspaces"][0];
  EXPECT_EQ(first["pinnedBar"], true);
  ASSERT_EQ(first["tiles"].size(), 1u);
  EXPECT_EQ(first["tiles"][0]["muted"], true);
  EXPECT_EQ(saved["workspaces"][1]["tiles"][0]["reader"].dump(), R"({"font":"serif"})");
  // The word stood in an unknown key of the closed tile, so it must not turn up anywhere in the
  // file, not even under another tile.
  EXPECT_EQ(saved.dump().find("gone"), std::string::npos);

  // What is too large to be worth keeping is left out, so the file stays one this reads back.
  const std::string huge(kMaxUnreadSessionBytes, 'x');
  // The value alone is as long as the limit, and with its key it goes beyond. The key is then
  // dropped whole, not cut short.
  const SessionTile read =
      SessionTile::fromJson(Json{{"url", "https://a.example/"}, {"blob", huge}});
  EXPECT_TRUE(read.unread.empty());
}

}  // namespace
}  // namespace quill
