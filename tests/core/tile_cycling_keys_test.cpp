/*
 * Checks the keys that step through the tiles of the shown workspace, using real key events sent
 * through the app's keyboard. Two results matter for each press: whether the app took the key,
 * which keeps it from the page, and which tile is active afterwards. Three tiles are opened before
 * each test, so steps in both directions and the wrap at each end can be told apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "core/tiles/tile_manager.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

class TileCyclingTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    testing::TempHomeTest::SetUp();
    harness_.start();
    for (const char* url : {"https://a/", "https://b/", "https://c/"})
      harness_.run(harness_.app().browserController().openTile(url));
  }

  // Presses the key with Control held (or not) and says whether the app took it.
  bool press(const std::string& label, bool shift, bool control = true) {
    if (control) harness_.keyboard.dispatch({KeyEvent::Type::down, "Control_L", "", false});
    KeyEvent key{KeyEvent::Type::down, label, "", false};
    // Shift travels as a flag on the key event itself; no separate Shift key is pressed.
    key.shift = shift;
    // Only the answer to the key's own press is returned; the answers for Control and for the
    // releases are ignored.
    const bool taken = harness_.keyboard.dispatch(key);
    key.type = KeyEvent::Type::up;
    harness_.keyboard.dispatch(key);
    if (control) harness_.keyboard.dispatch({KeyEvent::Type::up, "Control_L", "", false});
    harness_.settle();
    return taken;
  }

  // The tile's place in the shown workspace, which is its place on screen.
  std::size_t activeIndex() {
    TileManager& tiles = harness_.app().tileManager();
    // Both optionals are dereferenced unchecked, so a tile must be active in the shown workspace.
    return *tiles.indexOf(*tiles.activeTileId());
  }
  std::string activeUrl() { return harness_.app().tileManager().activeTile()->url; }

  AppHarness harness_;
};

TEST_F(TileCyclingTest, ControlTabStepsThroughTheTilesInScreenOrderAndWrapsBothWays) {
  harness_.app().tileManager().switchToIndex(0);
  // The rows depend on their order, because each press starts from the tile the previous one left
  // active: 0, 1, 2, 0, 2, 1.
  struct Case {
    const char* what;
    const char* label;
    bool shift;
    std::size_t active;
  } cases[] = {
      {"Ctrl+Tab goes to the second", "Tab", false, 1},
      {"and on to the third", "Tab", false, 2},
      {"past the last it wraps to the first", "Tab", false, 0},
      {"Ctrl+Shift+Tab from the first wraps to the last", "Tab", true, 2},
      {"Shift+Tab as its own key name goes back too", "ISO_Left_Tab", true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(press(c.label, c.shift)) << c.what;
    EXPECT_EQ(activeIndex(), c.active) << c.what;
  }
}

TEST_F(TileCyclingTest, TabWithoutControlStaysThePagesAndOtherWorkspacesAreNotVisited) {
  TileManager& tiles = harness_.app().tileManager();
  tiles.switchToIndex(1);
  // Without Control the key is not taken, with or without Shift, and the active tile stays the
  // same.
  EXPECT_FALSE(press("Tab", false, false));
  EXPECT_FALSE(press("Tab", true, false));
  EXPECT_EQ(activeUrl(), "https://b/");

  // The new workspace holds a single tile, so stepping wraps back to that tile and must not reach
  // the three in the first workspace.
  tiles.addWorkspace();
  harness_.run(harness_.app().browserController().openTile("https://d/"));
  EXPECT_TRUE(press("Tab", false)) << "a lone tile keeps the key from the page";
  EXPECT_EQ(activeUrl(), "https://d/");
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 1u);
}

}  // namespace
}  // namespace quill
