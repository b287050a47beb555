/*
 * Drives the whole app through a fake host and keyboard to check what is known about each tile's
 * sound, muting and loading. Host events carry the state in, and key presses send setMuted calls
 * out to the host, where the tests read them back. Muting is a round trip: the key press only
 * makes the request, and the state changes when the host reports it. Each helper settles the
 * harness, so expectations run after pending work is done.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "core/page/tile_activity.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

class TileActivityTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    harness_.start();
    for (const char* url : {"https://a/", "https://b/"})
      harness_.run(harness_.app().browserController().openTile(url));
    // The ids are taken once, in the tile list's order, so ids_ does not follow later moves or
    // closes.
    for (const TilePtr& tile : harness_.app().tileManager().tiles()) ids_.push_back(tile->tileId);
  }
  void audio(const std::string& tileId, bool playing, bool muted) {
    harness_.host.sendEvent(
        "audioState", Value::map({{"tileId", tileId}, {"playing", playing}, {"muted", muted}}));
    harness_.settle();
  }
  // Collects the muted argument of every setMuted call since the start of the test, so a second
  // press adds to the list and does not replace it.
  std::vector<bool> mutedCalls() {
    std::vector<bool> calls;
    for (const auto& call : harness_.host.calls()) {
      if (call.method == "setMuted") calls.push_back(call.arguments["muted"].asBool());
    }
    return calls;
  }
  void pressControlM() {
    harness_.keyboard.dispatch({KeyEvent::Type::down, "Control_L", "", false});
    // Only the press of M has to be taken by the app. The releases that follow leave no key held
    // for the next call.
    EXPECT_TRUE(harness_.keyboard.dispatch({KeyEvent::Type::down, "M", "m", false}));
    harness_.keyboard.dispatch({KeyEvent::Type::up, "M", "m", false});
    harness_.keyboard.dispatch({KeyEvent::Type::up, "Control_L", "", false});
    harness_.settle();
  }

  AppHarness harness_;
  std::vector<std::string> ids_;
};

TEST_F(TileActivityTest, ControlMMutesTheActiveTileAndAgainLetsItBeHeard) {
  TileActivity& activity = harness_.app().tileActivity();
  harness_.app().tileManager().switchToTile(ids_[0]);
  audio(ids_[0], true, false);
  EXPECT_TRUE(activity.stateOf(ids_[0]).playing);
  EXPECT_FALSE(activity.stateOf(ids_[1]).playing);

  pressControlM();
  EXPECT_EQ(mutedCalls(), std::vector<bool>{true});
  EXPECT_FALSE(activity.stateOf(ids_[0]).muted) << "muted once the engine says so";
  audio(ids_[0], true, true);
  EXPECT_TRUE(activity.stateOf(ids_[0]).muted);
  // The host has now reported the tile as muted, so the same keys ask for false.
  pressControlM();
  EXPECT_EQ(mutedCalls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(harness_.host.calls().back().arguments.stringOr("tileId"), ids_[0]);
}

TEST_F(TileActivityTest, AWorkspaceWithAPlayingTileSaysSoAfterItIsHiddenAndForgetsClosedTiles) {
  TileManager& tiles = harness_.app().tileManager();
  TileActivity& activity = harness_.app().tileActivity();
  audio(ids_[1], true, false);
  tiles.addWorkspace();
  harness_.settle();
  EXPECT_TRUE(activity.workspacePlays(0)) << "the hidden workspace still plays";
  EXPECT_FALSE(activity.workspacePlays(1));
  // An index with no workspace behind it answers false.
  EXPECT_FALSE(activity.workspacePlays(7));
  audio(ids_[1], false, false);
  EXPECT_FALSE(activity.workspacePlays(0)) << "the sound ended";

  // An event for an unknown tile must not create state for it.
  audio("no-such-tile", true, false);
  EXPECT_FALSE(activity.stateOf("no-such-tile").playing);
  tiles.switchToWorkspace(0);
  harness_.host.sendEvent("loadProgress",
                          Value::map({{"tileId", ids_[0]}, {"progress", 0.4}, {"loading", true}}));
  harness_.settle();
  EXPECT_TRUE(activity.stateOf(ids_[0]).loading);
  EXPECT_DOUBLE_EQ(activity.stateOf(ids_[0]).progress, 0.4);
  // The tile was last reported as loading, so a false answer afterwards shows that its entry was
  // dropped.
  harness_.run(harness_.app().browserController().closeTile(ids_[0]));
  EXPECT_FALSE(activity.stateOf(ids_[0]).loading) << "a closed tile's state goes with it";
}

}  // namespace
}  // namespace quill
