/*
 * Checks the tile list on its own, without the app: where tiles are inserted, which one is active,
 * how moves and limits behave, and when listeners are told. Most tests compare the order of ids,
 * the active id and the number of notifications. That count matters as much as the list, since it
 * shows which refused or pointless calls stay silent and which still notify. Tests that try
 * several operations build a new manager for each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tiles/tile_manager.h"

namespace quill {
namespace {

TilePtr tile(const std::string& id) {
  return makeTile(id, "https://" + id + ".example", 1);
}

std::vector<std::string> idsOf(const TileManager& manager) {
  std::vector<std::string> ids;
  for (const auto& t : manager.tiles()) ids.push_back(t->tileId);
  return ids;
}

class TileManagerTest : public ::testing::Test {
 protected:
  // Opens the ids so that the list reads in the given order.
  void openInOrder(const std::vector<std::string>& ids) {
    // A new tile goes to the front, so the ids are opened from last to first. The first id in the
    // list is therefore opened last and ends up active.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) manager.openTile(tile(*it));
    // The setup calls have notified too; clearing the count leaves only what the test itself
    // causes.
    notifications = 0;
  }

  TileManager manager{4};
  int notifications = 0;
  // Declared after the manager and the counter because members are initialized in that order, and
  // the listener needs both.
  Observable::ListenerId listener = manager.addListener([this] { ++notifications; });
};

TEST_F(TileManagerTest, NewTilesGoToTheFrontAndBecomeActive) {
  for (const char* id : {"A", "B", "C"}) EXPECT_TRUE(manager.openTile(tile(id)));
  EXPECT_EQ(idsOf(manager), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(manager.activeTileId(), "C");
  EXPECT_EQ(notifications, 3);
}

TEST_F(TileManagerTest, OpeningAtTheMaximumIsRefusedUnlessForced) {
  openInOrder({"A", "B", "C", "D"});
  EXPECT_FALSE(manager.canOpenNewTile());
  EXPECT_FALSE(manager.openTile(tile("E")));
  EXPECT_FALSE(manager.openTileAfter(tile("E"), "A"));
  EXPECT_FALSE(manager.openTileAtIndex(tile("E"), 0));
  EXPECT_EQ(notifications, 0);
  // The limit of 4 is already reached, yet the forced open makes a fifth tile. Index 2 is the new
  // tile's own place, so C and D move one to the right.
  EXPECT_TRUE(manager.openTileAtIndex(tile("E"), 2, TileLimit::exceed));
  EXPECT_EQ(idsOf(manager), (std::vector<std::string>{"A", "B", "E", "C", "D"}));
  EXPECT_EQ(manager.activeTileId(), "E");
}

// An index outside the list is clamped to the nearest end, and an unknown tile to open after means
// the front. Each case starts from A, B, and the inserted tile becomes active wherever it lands.
TEST_F(TileManagerTest, InsertPositions) {
  struct Case {
    std::function<bool(TileManager&)> open;
    std::vector<std::string> expected;
    const char* what;
  } cases[] = {
      {[](auto& m) { return m.openTileAtIndex(tile("X"), 99); }, {"A", "B", "X"}, "index 99"},
      {[](auto& m) { return m.openTileAtIndex(tile("X"), -3); }, {"X", "A", "B"}, "index -3"},
      {[](auto& m) { return m.openTileAfter(tile("X"), "A"); }, {"A", "X", "B"}, "after A"},
      {[](auto& m) { return m.openTileAfter(tile("X"), "B"); }, {"A", "B", "X"}, "after B"},
      {[](auto& m) { return m.openTileAfter(tile("X"), "nope"); },
       {"X", "A", "B"},
       "after unknown"},
  };
  for (const Case& c : cases) {
    TileManager fresh(4);
    fresh.openTile(tile("B"));
    fresh.openTile(tile("A"));
    EXPECT_TRUE(c.open(fresh)) << c.what;
    EXPECT_EQ(idsOf(fresh), c.expected) << c.what;
    EXPECT_EQ(fresh.activeTileId(), "X") << c.what;
  }
}

TEST_F(TileManagerTest, ClosingTheActiveTileActivatesTheFirstRemainingTile) {
  openInOrder({"A", "B", "C"});
  manager.switchToTile("C");
  manager.closeTile("C");
  EXPECT_EQ(manager.activeTileId(), "A");
  // Closing a tile that is not active leaves the active one alone.
  manager.closeTile("B");
  EXPECT_EQ(manager.activeTileId(), "A");
  manager.closeTile("A");
  EXPECT_EQ(manager.activeTileId(), std::nullopt);
  EXPECT_EQ(manager.activeTile(), nullptr);
  // One notification for the switch and one for each of the three closes.
  EXPECT_EQ(notifications, 4);
}

TEST_F(TileManagerTest, ClosingAnUnknownTileStillNotifies) {
  openInOrder({"A"});
  manager.closeTile("nope");
  EXPECT_EQ(idsOf(manager), std::vector<std::string>{"A"});
  EXPECT_EQ(notifications, 1);
}

TEST_F(TileManagerTest, SwitchingNotifiesOnlyForExistingTargets) {
  openInOrder({"A", "B"});
  manager.switchToTile("A");  // already active: still notifies
  manager.switchToTile("nope");
  manager.switchToIndex(-1);
  manager.switchToIndex(2);
  EXPECT_EQ(notifications, 1);
  manager.switchToIndex(1);
  EXPECT_EQ(manager.activeTileId(), "B");
  EXPECT_EQ(notifications, 2);
}

// The second index is the tile's final place once it has been taken out. Dropping a tile on
// another gives it the index the target had: B dropped on C, at index 2, turns A, B, C, D into A,
// C, B, D.
TEST_F(TileManagerTest, MovesKeepTheActiveTile) {
  struct Case {
    std::function<void(TileManager&)> move;
    std::vector<std::string> expected;
    const char* what;
  } cases[] = {
      {[](auto& m) { m.moveTile(0, 3); }, {"B", "C", "D", "A"}, "0 to 3"},
      {[](auto& m) { m.moveTile(3, 0); }, {"D", "A", "B", "C"}, "3 to 0"},
      {[](auto& m) { m.moveTileById("A", "D"); }, {"B", "C", "D", "A"}, "drop A on D"},
      {[](auto& m) { m.moveTileById("D", "A"); }, {"D", "A", "B", "C"}, "drop D on A"},
      {[](auto& m) { m.moveTileById("B", "C"); }, {"A", "C", "B", "D"}, "drop B on C"},
  };
  for (const Case& c : cases) {
    TileManager fresh(4);
    for (const char* id : {"D", "C", "B", "A"}) fresh.openTile(tile(id));
    fresh.switchToTile("B");
    int count = 0;
    // Added after the setup, so only the move is counted.
    fresh.addListener([&] { ++count; });
    c.move(fresh);
    EXPECT_EQ(idsOf(fresh), c.expected) << c.what;
    EXPECT_EQ(fresh.activeTileId(), "B") << c.what;
    EXPECT_EQ(count, 1) << c.what;
  }
}

// With three tiles, index 3 is already past the end. It is refused here, whereas an insert would
// clamp it.
TEST_F(TileManagerTest, InvalidMovesDoNothing) {
  openInOrder({"A", "B", "C"});
  manager.moveTile(1, 1);
  manager.moveTile(-1, 0);
  manager.moveTile(0, 3);
  manager.moveTileById("A", "A");
  manager.moveTileById("A", "nope");
  EXPECT_EQ(idsOf(manager), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(notifications, 0);
}

TEST_F(TileManagerTest, UrlChangesAreSeenThroughEarlierSnapshots) {
  openInOrder({"A"});
  // The copied list holds pointers to the same tiles, so a later URL change shows through it. The
  // title keeps its old value, and the unknown id neither changes anything nor notifies.
  const auto snapshot = manager.tiles();
  manager.updateTileUrl("A", "https://new.example/");
  manager.updateTileUrl("nope", "https://other.example/");
  EXPECT_EQ(snapshot[0]->url, "https://new.example/");
  EXPECT_EQ(snapshot[0]->title, "https://A.example");
  EXPECT_EQ(notifications, 1);
}

TEST_F(TileManagerTest, MaximumRules) {
  openInOrder({"A", "B", "C", "D"});
  // Zero is ignored and 4 is already the maximum, so neither call notifies.
  manager.setMaxTiles(0);
  manager.setMaxTiles(4);
  EXPECT_EQ(notifications, 0);
  manager.setMaxTiles(2);
  EXPECT_EQ(manager.maxTiles(), 2);
  EXPECT_EQ(manager.count(), 4u) << "the coordinator trims, not the manager";
  EXPECT_EQ(notifications, 1);

  // Unlike the setter, the constructor keeps a maximum of zero or less, and such a manager refuses
  // new tiles.
  TileManager refusing(0);
  EXPECT_FALSE(refusing.openTile(tile("A")));
  TileManager negative(-2);
  EXPECT_FALSE(negative.canOpenNewTile());
}

TEST_F(TileManagerTest, ActiveTileIsNoneUntilOneIsActivated) {
  EXPECT_EQ(manager.activeTile(), nullptr);
  openInOrder({"A", "B"});
  manager.switchToTile("B");
  EXPECT_EQ(manager.activeTile()->tileId, "B");
}

TEST_F(TileManagerTest, ListenerRemovedDuringNotificationIsNotCalled) {
  int second = 0;
  Observable::ListenerId secondId = 0;
  // The id is captured by reference because it is only known once the second listener has been
  // added. The first listener runs earlier and removes the second in the middle of the round,
  // which must then skip it.
  manager.addListener([&] { manager.removeListener(secondId); });
  secondId = manager.addListener([&] { ++second; });
  manager.openTile(tile("A"));
  EXPECT_EQ(second, 0);
  EXPECT_EQ(notifications, 1);
}

}  // namespace
}  // namespace quill
