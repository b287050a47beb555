/*
 * Tests how a tile's session state is captured from the host into a file of its own, and how it
 * finds its way back to the same tile. The file is named by the tile's stateKey, which the saved
 * session also records, so the key is what joins a tile to its state across runs. The tests set
 * what the fake host answers, cause a capture by page events, quitting or eviction, and then look
 * at the disk or at the state that createWebView carried. Tests of a restart use two harnesses one
 * after the other on the same temporary home.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/config/session_store.h"
#include "core/config/tile_state_store.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::AppHarness;
using testing::readTextFile;
using testing::writeTextFile;

class TileStateTest : public testing::TempHomeTest {
 protected:
  // Relies on a new tile being placed at the front of the active workspace, which also means that
  // tiles are listed from the newest to the oldest.
  static TilePtr openTile(AppHarness& harness, const std::string& url) {
    harness.run(harness.app().browserController().openTile(url));
    return harness.app().tileManager().tiles().front();
  }
  // The session state each createWebView call carried, by URL, in call order.
  static std::vector<std::pair<std::string, std::string>> createdStates(AppHarness& harness) {
    std::vector<std::pair<std::string, std::string>> created;
    for (const auto& call : harness.host.calls()) {
      if (call.method == "createWebView")
        created.emplace_back(call.arguments.stringOr("url"),
                             call.arguments.stringOr("sessionState"));
    }
    return created;
  }
  // No file gives nullopt while an empty file gives "", so a state that was emptied is not
  // mistaken for one that was deleted. The path comes from the stateKey, so this still works for a
  // closed tile whose pointer the test holds.
  static std::optional<std::string> stateOnDisk(const TilePtr& tile) {
    const std::string path = tileStatePath(tile->stateKey);
    if (!std::filesystem::exists(path)) return std::nullopt;
    return readTextFile(path);
  }
};

TEST_F(TileStateTest, CapturedAQuietMomentAfterAChangeNeverEmptiedAndDeletedWithTheTile) {
  AppHarness harness;
  harness.start();
  const TilePtr tile = openTile(harness, "https://a.example/");
  harness.host.sessionStates[tile->tileId] = "first";
  harness.host.sendNavigationEvent(tile->tileId, "https://a.example/", "finish");
  harness.settle();
  // Stops one millisecond short of the delay and then adds that millisecond, which pins the
  // capture to the exact end of the quiet time.
  harness.loop.advance(TileStateKeeper::kCaptureDelay - milliseconds(1));
  EXPECT_EQ(stateOnDisk(tile), std::nullopt) << "not before the page has been quiet";
  harness.loop.advance(milliseconds(1));
  harness.settle();
  EXPECT_EQ(stateOnDisk(tile), "first");

  // The steps share one tile and build on each other. The first expects "first" from the capture
  // above, because the host's empty answer must not replace it; each later step overwrites the
  // state of the one before.
  struct Step {
    const char* what;
    std::string hostAnswers;
    const char* event;
    std::string onDisk;
  } steps[] = {
      {"an empty answer keeps the good state", "", "pageScrolled", "first"},
      {"a scroll captures again", "scrolled", "pageScrolled", "scrolled"},
      {"a page's own address change captures again", "pushed", "urlChanged", "pushed"},
  };
  for (const Step& step : steps) {
    harness.host.sessionStates[tile->tileId] = step.hostAnswers;
    if (std::string(step.event) == "pageScrolled")
      harness.host.sendEvent("pageScrolled", Value::map({{"tileId", tile->tileId}}));
    else
      harness.host.sendNavigationEvent(tile->tileId, "https://a.example/#x", step.event);
    harness.settle();
    harness.loop.advance(TileStateKeeper::kCaptureDelay);
    harness.settle();
    EXPECT_EQ(stateOnDisk(tile), step.onDisk) << step.what;
  }

  // The host still answers "pushed", which is already on disk. The scroll causes another capture,
  // but the count of file operations must stay the same.
  const int operations = harness.fileOperations;
  harness.host.sendEvent("pageScrolled", Value::map({{"tileId", tile->tileId}}));
  harness.settle();
  harness.loop.advance(TileStateKeeper::kCaptureDelay);
  harness.settle();
  EXPECT_EQ(harness.fileOperations, operations) << "the same state is not written again";

  harness.run(harness.app().browserController().closeTile(tile->tileId));
  harness.settle();
  EXPECT_EQ(stateOnDisk(tile), std::nullopt);
}

TEST_F(TileStateTest, QuittingCapturesEveryTileAndTheNextStartHandsEachItsOwn) {
  {
    AppHarness harness;
    harness.start();
    // Opened first, this tile ends up last in the list. The host is given no state for it.
    const TilePtr blank = openTile(harness, "about:blank");
    const TilePtr second = openTile(harness, "https://b.example/");
    const TilePtr first = openTile(harness, "https://a.example/");
    harness.host.sessionStates[first->tileId] = "state of a";
    harness.host.sessionStates[second->tileId] = "state of b";
    // The test does not advance the clock by the capture delay here: quitting must ask for the
    // states itself and have them written by the time it is done.
    EXPECT_TRUE(harness.run(harness.app().session().onExitRequested()));
    EXPECT_EQ(stateOnDisk(first), "state of a");
    EXPECT_EQ(stateOnDisk(second), "state of b");
    EXPECT_EQ(stateOnDisk(blank), std::nullopt) << "a tile without a list writes nothing";
    const auto session = parseSessionText(readTextFile(sessionPath()));
    ASSERT_TRUE(session);
    std::vector<std::string> keys;
    for (const SessionTile& saved : session->workspaces[0].tiles) keys.push_back(saved.stateKey);
    // The keys are saved in the order of the tiles, so the newest comes first and the blank one
    // last.
    EXPECT_EQ(keys, (std::vector<std::string>{first->stateKey, second->stateKey, blank->stateKey}));
  }
  // A state left behind by a run that was killed before its tile's removal.
  writeTextFile(tileStatePath("tile-orphan"), "left over");

  AppHarness restarted;
  restarted.start();
  // Since a new tile goes to the front, opening the saved tiles backwards rebuilds the saved
  // order. The blank tile, saved last, is therefore created first.
  EXPECT_EQ(createdStates(restarted), (std::vector<std::pair<std::string, std::string>>{
                                          {"about:blank", ""},
                                          {"https://b.example/", "state of b"},
                                          {"https://a.example/", "state of a"}}))
      << "opened from the last to the first, each with its own state";
  // No tile in the saved session has this key, so starting up removes the file.
  EXPECT_FALSE(std::filesystem::exists(tileStatePath("tile-orphan")));
}

TEST_F(TileStateTest, SavedKeysThatCouldReachOtherFilesOrRepeatGiveNoState) {
  // The state file really exists, so each of the two tiles naming it could load it. The other
  // three keys are a path that leads out of the folder, a number and an empty string.
  writeTextFile(tileStatePath("shared"), "state");
  writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [
      {"url": "https://one/", "stateKey": "shared"},
      {"url": "https://two/", "stateKey": "shared"},
      {"url": "https://three/", "stateKey": "../session"},
      {"url": "https://four/", "stateKey": 7},
      {"url": "https://five/", "stateKey": ""}]}]})");
  AppConfig config;
  config.layout.tiles = 9;  // all five in the one workspace
  AppHarness harness(config);
  harness.start();
  EXPECT_EQ(createdStates(harness),
            (std::vector<std::pair<std::string, std::string>>{{"https://five/", ""},
                                                              {"https://four/", ""},
                                                              {"https://three/", ""},
                                                              {"https://two/", ""},
                                                              {"https://one/", "state"}}));
  std::vector<std::string> keys;
  for (const TilePtr& tile : harness.app().tileManager().tiles()) keys.push_back(tile->stateKey);
  EXPECT_EQ(keys[0], "shared");
  // Tiles whose key was refused or repeated get a new valid one, so their later captures do not
  // write into the file of the first tile.
  for (std::size_t i = 1; i < keys.size(); ++i)
    EXPECT_TRUE(isValidStateKey(keys[i]) && keys[i] != "shared") << keys[i];
}

TEST_F(TileStateTest, AnUndoneEvictionComesBackWithItsListAndEverythingItKept) {
  AppConfig config;
  // With room for one tile, opening the second evicts the first.
  config.layout.tiles = 1;
  AppHarness harness(config);
  harness.start();
  const TilePtr evicted = openTile(harness, "https://kept.example/");
  // Set by hand to have something besides the address and the list that the undo must bring back.
  evicted->profileId = 2;
  harness.host.sessionStates[evicted->tileId] = "kept list";
  openTile(harness, "https://new.example/");
  const auto offered = harness.app().notificationManager().evictionState();
  // Must stop the test when it fails, because the optional is dereferenced below.
  ASSERT_TRUE(offered);
  EXPECT_EQ(offered->evicted.sessionState, "kept list");
  harness.host.clearCalls();
  harness.run(harness.app().pageOpenings().handleUndoEviction(*offered));
  const TilePtr back = harness.app().tileManager().tiles().front();
  EXPECT_EQ(back->url, "https://kept.example/");
  EXPECT_EQ(back->profileId, 2);
  // With the same key as before, the returned tile uses the same state file again.
  EXPECT_EQ(back->stateKey, evicted->stateKey);
  EXPECT_EQ(
      createdStates(harness),
      (std::vector<std::pair<std::string, std::string>>{{"https://kept.example/", "kept list"}}));
}

}  // namespace
}  // namespace quill
