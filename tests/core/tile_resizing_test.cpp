#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/config/session_store.h"
#include "core/layout/grid_calculator.h"
#include "core/layout/layout_manager.h"
#include "core/layout/layout_shares.h"
#include "core/layout/resizable_layout.h"
#include "core/layout/tile_neighbours.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::milliseconds;

// Smallest width and height of a tile. In an area 1200 wide, a right column held at the limit
// starts at 1200 - 224 = 976 and its left neighbour ends 12 earlier, at 964.
constexpr TileSizeLimit kTileLimit{224, 160};

void expectRects(const std::vector<Rect>& actual, const std::vector<Rect>& expected,
                 const std::string& what, double tolerance = 1e-9) {
  // Ends the helper when the counts differ, since the loop indexes both lists.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].left, expected[i].left, tolerance) << what << " #" << i;
    EXPECT_NEAR(actual[i].top, expected[i].top, tolerance) << what << " #" << i;
    EXPECT_NEAR(actual[i].right, expected[i].right, tolerance) << what << " #" << i;
    EXPECT_NEAR(actual[i].bottom, expected[i].bottom, tolerance) << what << " #" << i;
  }
}

// The other fields stay empty, and an empty list of shares stands for the layout's own sizes in
// that direction. The shares are fractions of the space left once the gaps are taken out.
LayoutShares columns(std::vector<double> shares) {
  LayoutShares result;
  result.columns = std::move(shares);
  return result;
}
LayoutShares rows(std::vector<double> shares) {
  LayoutShares result;
  result.rows = std::move(shares);
  return result;
}
// The fraction places the middle of the gap: 0.5 of 1200 is 600, so the large tile ends at 594 and
// the others start at 606.
LayoutShares split(double fraction) {
  LayoutShares result;
  result.split = fraction;
  return result;
}

Boundary splitLine() {
  return {Boundary::Part::split, 0, true, {}};
}
// The index names the column before the line, so afterColumn(1) is the line between the second and
// the third column.
Boundary afterColumn(std::size_t index) {
  return {Boundary::Part::column, index, true, {}};
}
Boundary afterRow(std::size_t index) {
  return {Boundary::Part::row, index, false, {}};
}

TEST(ResizableLayout, SharesPlaceTheBoundariesAndGiveWayToTheLimit) {
  // With two columns, 1200 - 12 = 1188 is shared out: 0.75 gives 891 and the next tile starts at
  // 903. Shares of 0.9 and 0.1 would leave 118.8 for the right column, so it is raised to 224 and
  // the left one shrinks to 964. In a width of 400 two limits and a gap need 460, so the shares
  // are dropped and both columns get 194.
  struct Case {
    const char* what;
    BuiltInLayout layout;
    std::int64_t count;
    double width, height;
    LayoutShares shares;
    TileSizeLimit limit;
    std::vector<Rect> expected;
  } cases[] = {
      {"grid columns three to one",
       BuiltInLayout::grid,
       2,
       1200,
       750,
       columns({0.75, 0.25}),
       {},
       {{0, 0, 891, 750}, {903, 0, 1200, 750}}},
      {"grid rows one to three, even columns",
       BuiltInLayout::grid,
       4,
       1200,
       750,
       rows({0.25, 0.75}),
       {},
       {{0, 0, 594, 184.5}, {606, 0, 1200, 184.5}, {0, 196.5, 594, 750}, {606, 196.5, 1200, 750}}},
      {"split line in the middle, the others stacked beside",
       BuiltInLayout::splitHorizontal,
       3,
       1200,
       750,
       split(0.5),
       {},
       {{0, 0, 594, 750}, {606, 0, 1200, 369}, {606, 381, 1200, 750}}},
      {"split line in the middle, the others' columns shared",
       BuiltInLayout::splitVertical,
       3,
       1200,
       750,
       [] {
         // This row needs both a split and columns. The columns divide only the part below the
         // line: a quarter of 1188 is 297, and the next tile starts at 309.
         LayoutShares shares = split(0.5);
         shares.columns = {0.25, 0.75};
         return shares;
       }(),
       {},
       {{0, 0, 1200, 369}, {0, 381, 297, 750}, {309, 381, 1200, 750}}},
      {"shares for another number of columns are not used",
       BuiltInLayout::grid,
       2,
       1200,
       750,
       columns({0.2, 0.3, 0.5}),
       {},
       {{0, 0, 594, 750}, {606, 0, 1200, 750}}},
      {"a column below the limit gets the limit, the other gives way",
       BuiltInLayout::grid,
       2,
       1200,
       750,
       columns({0.9, 0.1}),
       kTileLimit,
       {{0, 0, 964, 750}, {976, 0, 1200, 750}}},
      {"no room for the limit at all: even sizes",
       BuiltInLayout::grid,
       2,
       400,
       300,
       columns({0.9, 0.1}),
       kTileLimit,
       {{0, 0, 194, 300}, {206, 0, 400, 300}}},
      {"split line kept where the other tiles keep the limit",
       BuiltInLayout::splitHorizontal,
       2,
       1200,
       750,
       split(0.95),
       kTileLimit,
       {{0, 0, 964, 750}, {976, 0, 1200, 750}}},
  };
  for (const Case& c : cases) {
    expectRects(
        ResizableLayout::arrange(c.layout, c.count, c.width, c.height, c.shares, c.limit).rects,
        c.expected, c.what);
  }
}

// The layouts' own rules: the grid, and one large tile beside (75 %) or above (60 %) a grid of
// the others, 6 px on each side of the split line.
std::vector<Rect> ownRects(BuiltInLayout layout, std::int64_t count, double width, double height) {
  if (layout == BuiltInLayout::grid)
    return GridCalculator::calculateGridRects(count, width, height);
  // A single tile fills the area, with no split line and so no 6 px taken off.
  if (count == 1) return {{0, 0, width, height}};
  const bool beside = layout == BuiltInLayout::splitHorizontal;
  // In a width of 1000 the large tile ends at 744, and the others get 244 px from 756 on.
  std::vector<Rect> rects{beside ? Rect{0, 0, 0.75 * width - 6, height}
                                 : Rect{0, 0, width, 0.6 * height - 6}};
  // The grid of the others is worked out as if its area began at zero, then each rectangle is
  // moved to the far side of the line.
  for (Rect r : GridCalculator::calculateGridRects(count - 1, beside ? 0.25 * width - 6 : width,
                                                   beside ? height : 0.4 * height - 6)) {
    const double dx = beside ? 0.75 * width + 6 : 0;
    const double dy = beside ? 0 : 0.6 * height + 6;
    rects.push_back({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
  }
  return rects;
}

// The limit is passed although some tiles must fall below it: in a width of 613 the column beside
// the split line is only 147.25 wide. A layout without shares therefore keeps its own sizes and is
// not corrected by the limit.
TEST(ResizableLayout, WithoutSharesTheLayoutsFollowTheirOwnRules) {
  for (BuiltInLayout layout :
       {BuiltInLayout::grid, BuiltInLayout::splitHorizontal, BuiltInLayout::splitVertical}) {
    for (std::int64_t count = 1; count <= 9; ++count) {
      // One wide and one tall area, so that grids choosing their columns by shape are tried both
      // ways.
      for (const auto& [width, height] : {std::pair{1000.0, 700.0}, std::pair{613.0, 1291.0}}) {
        expectRects(
            ResizableLayout::arrange(layout, count, width, height, LayoutShares{}, kTileLimit)
                .rects,
            ownRects(layout, count, width, height),
            toString(layout) + " " + std::to_string(count) + " at " + std::to_string(width));
      }
    }
  }
}

TEST(ResizableLayout, BoundaryMovesStopAtTheLimit) {
  struct Case {
    const char* what;
    BuiltInLayout layout;
    std::int64_t count;
    double width, height;
    // Empty shares mean that the move starts from the layout's own sizes.
    LayoutShares from;
    Boundary boundary;
    // Pixels, positive to the right or down. For instance, -94 takes the first of two even columns
    // from 594 to 500, and -300 takes the split line from its own place at 900 to 600. A distance
    // of 1000 down in the split layout stops at 584, because the lower tiles need 160 and half the
    // gap.
    double delta;
    std::vector<Rect> expected;
  } cases[] = {
      {"column boundary to the right",
       BuiltInLayout::grid,
       2,
       1200,
       750,
       {},
       afterColumn(0),
       100,
       {{0, 0, 694, 750}, {706, 0, 1200, 750}}},
      {"column boundary far right stops at the right tile's limit",
       BuiltInLayout::grid,
       2,
       1200,
       750,
       {},
       afterColumn(0),
       1000,
       {{0, 0, 964, 750}, {976, 0, 1200, 750}}},
      {"column boundary far left stops at the left tile's limit",
       BuiltInLayout::grid,
       2,
       1200,
       750,
       {},
       afterColumn(0),
       -1000,
       {{0, 0, 224, 750}, {236, 0, 1200, 750}}},
      {"row boundary down moves both columns' tiles",
       BuiltInLayout::grid,
       4,
       1200,
       750,
       {},
       afterRow(0),
       100,
       {{0, 0, 594, 469}, {606, 0, 1200, 469}, {0, 481, 594, 750}, {606, 481, 1200, 750}}},
      {"a short last row follows its columns",
       BuiltInLayout::grid,
       3,
       1200,
       750,
       {},
       afterColumn(0),
       -94,
       {{0, 0, 500, 369}, {512, 0, 1200, 369}, {0, 381, 500, 750}}},
      {"only the two columns beside the boundary change",
       BuiltInLayout::grid,
       6,
       1200,
       750,
       {},
       afterColumn(1),
       100,
       {{0, 0, 392, 369},
        {404, 0, 896, 369},
        {908, 0, 1200, 369},
        {0, 381, 392, 750},
        {404, 381, 896, 750},
        {908, 381, 1200, 750}}},
      {"a move starts from the given shares",
       BuiltInLayout::grid,
       2,
       1200,
       750,
       columns({0.75, 0.25}),
       afterColumn(0),
       -297,
       {{0, 0, 594, 750}, {606, 0, 1200, 750}}},
      {"split line to the left widens the others",
       BuiltInLayout::splitHorizontal,
       3,
       1200,
       750,
       {},
       splitLine(),
       -300,
       {{0, 0, 594, 750}, {606, 0, 1200, 369}, {606, 381, 1200, 750}}},
      {"split line down stops at the lower tiles' limit",
       BuiltInLayout::splitVertical,
       3,
       1200,
       750,
       {},
       splitLine(),
       1000,
       {{0, 0, 1200, 578}, {0, 590, 594, 750}, {606, 590, 1200, 750}}},
      {"a boundary the layout does not have changes nothing",
       BuiltInLayout::grid,
       2,
       1200,
       750,
       {},
       afterRow(0),
       100,
       {{0, 0, 594, 750}, {606, 0, 1200, 750}}},
  };
  for (const Case& c : cases) {
    // The move yields only shares, so they are arranged again in the same area to compare pixels.
    // This also shows that turning pixels into shares and back loses nothing that matters.
    const LayoutShares moved = ResizableLayout::moveBoundary(
        c.layout, c.count, c.width, c.height, c.from, c.boundary, c.delta, kTileLimit);
    expectRects(
        ResizableLayout::arrange(c.layout, c.count, c.width, c.height, moved, kTileLimit).rects,
        c.expected, c.what);
  }
}

// Beside a narrow split line the other tiles sit two by two; the line stops where their columns
// reach the limit, although the large tile could grow further.
TEST(ResizableLayout, SplitLineStopsWhereTheOtherTilesGridReachesTheLimit) {
  // The line starts at 600 and is asked to go to 800, which would leave 394 px for the others.
  // Their two columns need 224 + 12 + 224 = 460, so the line stops at 1200 - 460 - 6 = 734.
  const LayoutShares moved = ResizableLayout::moveBoundary(
      BuiltInLayout::splitHorizontal, 5, 1200, 400, split(0.5), splitLine(), 200, kTileLimit);
  const auto rects =
      ResizableLayout::arrange(BuiltInLayout::splitHorizontal, 5, 1200, 400, moved, kTileLimit)
          .rects;
  expectRects(rects,
              {{0, 0, 728, 400},
               {740, 0, 964, 194},
               {976, 0, 1200, 194},
               {740, 206, 964, 400},
               {976, 206, 1200, 400}},
              "two columns of 224", 1e-6);
}

TEST(ResizableLayout, TheBoundaryBesideATileInEachDirection) {
  const auto grid =
      ResizableLayout::arrange(BuiltInLayout::grid, 4, 1200, 750, LayoutShares{}, kTileLimit);
  const auto splitLayout = ResizableLayout::arrange(BuiltInLayout::splitHorizontal, 3, 1200, 750,
                                                    LayoutShares{}, kTileLimit);
  struct Case {
    const char* what;
    // A reference, so both arrangements are named variables that outlive the table.
    const TileArrangement& arrangement;
    std::size_t tile;
    Direction direction;
    // Empty where the tile touches the edge of the area on that side and there is nothing to move.
    std::optional<Boundary::Part> part;
  } cases[] = {
      {"grid, first tile, right", grid, 0, Direction::right, Boundary::Part::column},
      {"grid, first tile, down", grid, 0, Direction::down, Boundary::Part::row},
      {"grid, first tile, left: the edge", grid, 0, Direction::left, std::nullopt},
      {"grid, last tile, up", grid, 3, Direction::up, Boundary::Part::row},
      {"grid, last tile, right: the edge", grid, 3, Direction::right, std::nullopt},
      {"split, large tile, right", splitLayout, 0, Direction::right, Boundary::Part::split},
      {"split, large tile, down: the edge", splitLayout, 0, Direction::down, std::nullopt},
      {"split, small tile, left", splitLayout, 2, Direction::left, Boundary::Part::split},
      {"split, small tile, up", splitLayout, 2, Direction::up, Boundary::Part::row},
  };
  for (const Case& c : cases) {
    const auto boundary = ResizableLayout::boundaryBeside(c.arrangement, c.tile, c.direction);
    // Once both sides are known to agree, the expected part can be read whenever a boundary was
    // found.
    ASSERT_EQ(boundary.has_value(), c.part.has_value()) << c.what;
    if (boundary) {
      EXPECT_EQ(boundary->part, *c.part) << c.what;
    }
  }
}

TEST(TileNeighbours, TheTileBesideInEachDirection) {
  LayoutConfig config;
  config.tiles = 6;
  // Rows of width and height in percent: two tiles of 60 and 40 above three of 30 each. The lower
  // row leaves 10 % of the width over, which makes its edges differ from those above and its gaps
  // wider than 12 px.
  config.custom = {{"worked", {{{{60, 70}, {40, 70}}, {{30, 30}, {30, 30}, {30, 30}}}}}};
  // Each call builds a manager of its own, so no layout or share carries over from one set of
  // rectangles to the next.
  const auto rectsOf = [&](const std::string& layout, std::int64_t count) {
    LayoutManager layouts(config);
    layouts.setLayout(layout);
    return layouts.calculateRects(count, 1200, 750);
  };
  const auto grid4 = rectsOf("grid", 4);
  const auto grid3 = rectsOf("grid", 3);
  const auto split4 = rectsOf("split-horizontal", 4);
  const auto split3 = rectsOf("split-horizontal", 3);
  const auto custom = rectsOf("worked", 5);
  struct Case {
    const char* what;
    // The rectangles are held by reference, so the vectors above have to live as long as the
    // table.
    const std::vector<Rect>& rects;
    std::size_t from;
    Direction direction;
    // A neighbour has to lie alongside the tile, not just further on in that direction: in a grid
    // of three, the second tile has nothing below it, because the third is below the first. Among
    // several candidates the best placed wins, and the earlier one on a tie. An index beyond the
    // list gives no neighbour.
    std::optional<std::size_t> expected;
  } cases[] = {
      {"grid right", grid4, 0, Direction::right, 1},
      {"grid down", grid4, 0, Direction::down, 2},
      {"grid left at the edge", grid4, 0, Direction::left, std::nullopt},
      {"grid up at the edge", grid4, 1, Direction::up, std::nullopt},
      {"grid left from the last", grid4, 3, Direction::left, 2},
      {"grid up from the last", grid4, 3, Direction::up, 1},
      {"nothing below, only below to the side", grid3, 1, Direction::down, std::nullopt},
      {"up from the short row", grid3, 2, Direction::up, 0},
      {"from the large tile to the middle one beside", split4, 0, Direction::right, 2},
      {"of two equally near, the earlier", split3, 0, Direction::right, 1},
      {"back to the large tile", split4, 3, Direction::left, 0},
      {"down the stack", split4, 1, Direction::down, 2},
      {"up the stack", split4, 2, Direction::up, 1},
      {"custom: the longer stretch alongside", custom, 0, Direction::down, 2},
      {"custom: up to the tile above", custom, 4, Direction::up, 1},
      {"custom: across a wide gap", custom, 2, Direction::right, 3},
      {"a tile that is not there", grid4, 7, Direction::right, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TileNeighbours::inDirection(c.rects, c.from, c.direction), c.expected) << c.what;
}

TEST(LayoutManagerShares, EachLayoutKeepsItsOwnSharesAndEvenSizesDropThem) {
  LayoutConfig config;
  config.tiles = 4;
  config.custom = {{"wide", {{{{100, 100}}}}}};
  LayoutManager layouts(config);
  int notified = 0;
  layouts.addListener([&] { ++notified; });
  const auto even = layouts.calculateRects(2, 1200, 750);

  // The first argument holds the shares the move starts from; empty ones mean the even sizes of
  // 594 each, so the boundary moves to 694.
  layouts.moveBoundary({}, afterColumn(0), 100, 2, 1200, 750, kTileLimit);
  EXPECT_EQ(notified, 1);
  expectRects(layouts.calculateRects(2, 1200, 750), {{0, 0, 694, 750}, {706, 0, 1200, 750}},
              "grid after the move");
  // A distance of zero from the current shares yields the same shares, and listeners hear nothing.
  layouts.moveBoundary(layouts.currentShares(), afterColumn(0), 0, 2, 1200, 750, kTileLimit);
  EXPECT_EQ(notified, 1) << "no change, no notification";

  layouts.setLayout("split-horizontal");
  EXPECT_TRUE(layouts.currentShares().empty());
  layouts.setLayout("grid");
  expectRects(layouts.calculateRects(2, 1200, 750), {{0, 0, 694, 750}, {706, 0, 1200, 750}},
              "grid's shares kept");
  // Set back so that the count covers evenSizes alone, whatever the layout switches above added.
  notified = 0;
  layouts.evenSizes();
  EXPECT_EQ(notified, 1);
  expectRects(layouts.calculateRects(2, 1200, 750), even, "even again");
  layouts.evenSizes();
  EXPECT_EQ(notified, 1) << "already even";
  // The entry for the layout is removed, not replaced by equal shares, so nothing is left to save.
  EXPECT_TRUE(layouts.allShares().empty());

  layouts.setLayout("wide");
  EXPECT_FALSE(layouts.isResizable());
  // Without boundaries there is nothing to drag in a custom layout.
  EXPECT_TRUE(layouts.arrange(1, 1200, 750).boundaries.empty());
  notified = 0;
  // Both calls are accepted on a custom layout but neither store shares nor notify.
  layouts.moveBoundary({}, afterColumn(0), 100, 1, 1200, 750, kTileLimit);
  layouts.evenSizes();
  EXPECT_EQ(notified, 0) << "custom layouts keep their sizes";
  EXPECT_TRUE(layouts.allShares().empty());
}

// Reading is lenient by field: one bad value drops its whole list, but a usable split in the same
// object survives. Lists are scaled by their sum, so 3 and 1 become 0.75 and 0.25. That sum has to
// be finite, and 1e308 twice overflows a double.
TEST(LayoutSharesJson, ReadsUsableSharesAndLeavesTheRestOut) {
  struct Case {
    const char* what;
    const char* json;
    LayoutSharesByName expected;
  } cases[] = {
      {"shares scaled to add up to one",
       R"({"grid": {"columns": [3, 1], "rows": [1, 1]}, "split-vertical": {"split": 0.5}})",
       {{"grid",
         [] {
           LayoutShares shares = columns({0.75, 0.25});
           shares.rows = {0.5, 0.5};
           return shares;
         }()},
        {"split-vertical", split(0.5)}}},
      {"a list with a value that is not a share is left out",
       R"({"grid": {"columns": [1, -1], "rows": [1, "a"], "split": 0.4}})",
       {{"grid", split(0.4)}}},
      {"one column or a split beyond the area is no share",
       R"({"grid": {"columns": [1]}, "split-horizontal": {"split": 1.5}})",
       {}},
      {"sums beyond the number range are no shares", R"({"grid": {"rows": [1e308, 1e308]}})", {}},
      {"not objects", R"({"grid": [0.5, 0.5], "split-vertical": null})", {}},
      {"not an object at all", R"([{"grid": {"split": 0.5}}])", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layoutSharesFromJson(parseJsonText(c.json)), c.expected) << c.what;
}

// The keys through the coordinator: the active tile grows, the sizes become even again, the
// focus moves to the tile beside; the sizes are saved in the session and come back.
class TileArrangementKeysTest : public testing::TempHomeTest {
 protected:
  // Alt and Shift are held unless a test says otherwise, as the shortcuts tested here need both.
  static KeyEvent key(const std::string& label, bool alt = true, bool shift = true) {
    KeyEvent event;
    event.label = label;
    event.alt = alt;
    event.shift = shift;
    return event;
  }
  // Sends the key down and then up, and waits for the work it started. The result tells whether
  // the key down was taken, even when it changed nothing; the outcome of the release is ignored.
  bool press(testing::AppHarness& harness, const KeyEvent& event) {
    const bool handled = harness.keyboard.dispatch(event);
    KeyEvent release = event;
    release.type = KeyEvent::Type::up;
    harness.keyboard.dispatch(release);
    harness.settle();
    return handled;
  }
  // Opened in reverse so that the list reads a, b, c, d, with the first made active. The area is
  // then set by hand to 1200 by 750 with four tiles, which makes two even columns of 594 and two
  // rows of 369.
  static void openFourTiles(testing::AppHarness& harness) {
    for (const char* url : {"https://d/", "https://c/", "https://b/", "https://a/"})
      harness.run(harness.app().browserController().openTile(url));
    harness.app().tileManager().switchToIndex(0);
    harness.app().tileSizing().setArea({1200, 750, 4, kTileLimit});
  }
  static std::vector<Rect> rects(testing::AppHarness& harness) {
    return harness.app().tileSizing().arrangement().rects;
  }
  // Reads through two optionals, so there has to be an active tile.
  static std::size_t activeIndex(testing::AppHarness& harness) {
    return *harness.app().tileManager().indexOf(*harness.app().tileManager().activeTileId());
  }
};

TEST_F(TileArrangementKeysTest, GrowEvenAndFocusTheTileBeside) {
  testing::LogCapture log;
  testing::AppHarness harness;
  harness.start();
  openFourTiles(harness);
  const auto even = rects(harness);

  EXPECT_TRUE(press(harness, key("L")));
  // A step is 5 % of the whole area, gaps included: 60 of 1200 across and, below, 37.5 of 750
  // down.
  EXPECT_NEAR(rects(harness)[0].right, 594 + 60, 1e-9) << "5 % of the width";
  EXPECT_TRUE(press(harness, key("J")));
  EXPECT_NEAR(rects(harness)[0].bottom, 369 + 37.5, 1e-9) << "5 % of the height";
  const auto grown = rects(harness);
  // The first tile touches the left edge, so there is no boundary to move. The key still counts as
  // handled, and a log line gives the reason.
  EXPECT_TRUE(press(harness, key("H"))) << "the key is taken";
  expectRects(rects(harness), grown, "no boundary left of the first tile");
  EXPECT_NE(std::find(log.lines().begin(), log.lines().end(),
                      "[Layout] Grow tile: no boundary left of the active tile"),
            log.lines().end());

  EXPECT_TRUE(press(harness, key("Right")));
  EXPECT_EQ(activeIndex(harness), 1u);
  EXPECT_TRUE(press(harness, key("H"))) << "the second tile grows to the left";
  // The second tile starts at 654 + 12 = 666 after the first step and moves back by 60 to 606,
  // where it stood with even sizes.
  EXPECT_NEAR(rects(harness)[1].left, 594 + 60 + 12 - 60, 1e-9);
  EXPECT_TRUE(press(harness, key("Down")));
  EXPECT_EQ(activeIndex(harness), 3u);
  EXPECT_TRUE(press(harness, key("Right")));
  EXPECT_EQ(activeIndex(harness), 3u) << "nothing beside at the edge";

  // Resets columns and rows together: the columns were already back in place, but the rows still
  // had the step of 37.5.
  EXPECT_TRUE(press(harness, key("0")));
  expectRects(rects(harness), even, "even sizes");

  // Combinations that must be left for others to handle: the press reports false and the sizes
  // stay even.
  struct NotOurs {
    const char* what;
    KeyEvent event;
    bool control;
  } others[] = {
      {"without Shift", key("L", true, false), false},
      {"without Alt", key("Right", false, true), false},
      {"with Control as well", key("Right"), true},
      {"another letter", key("T"), false},
  };
  for (const NotOurs& other : others) {
    // Control is sent as a key of its own that stays down during the press, since these events set
    // no flag for it.
    if (other.control) harness.keyboard.dispatch(key("Control_L", false, false));
    EXPECT_FALSE(press(harness, other.event)) << other.what;
    if (other.control) {
      // Without this release the rows that follow would run with Control still held.
      KeyEvent release = key("Control_L", false, false);
      release.type = KeyEvent::Type::up;
      harness.keyboard.dispatch(release);
    }
    expectRects(rects(harness), even, other.what);
  }
}

TEST_F(TileArrangementKeysTest, SharesAreSavedPerLayoutAndRestored) {
  {
    testing::AppHarness harness;
    harness.start();
    openFourTiles(harness);
    press(harness, key("L"));
    harness.app().layoutManager().setLayout("split-vertical");
    harness.app().tileSizing().setArea({1200, 750, 4, kTileLimit});
    press(harness, key("J"));
    harness.loop.advance(milliseconds(400));
    harness.settle();
    const Json saved = parseJsonText(testing::readTextFile(sessionPath()));
    const Json& workspace = saved["workspaces"][0];
    EXPECT_EQ(workspace["layout"], "split-vertical");
    ASSERT_TRUE(workspace.contains("tileShares"));
    EXPECT_NEAR(workspace["tileShares"]["grid"]["columns"][0].get<double>(), 654.0 / 1188, 1e-12);
    EXPECT_NEAR(workspace["tileShares"]["split-vertical"]["split"].get<double>(), 0.65, 1e-12);
  }
  testing::AppHarness restored;
  restored.start();
  EXPECT_EQ(restored.tileUrls().size(), 4u);
  EXPECT_NEAR(*restored.app().layoutManager().currentShares().split, 0.65, 1e-12);
  restored.app().layoutManager().setLayout("grid");
  EXPECT_NEAR(restored.app().layoutManager().calculateRects(4, 1200, 750)[0].right, 654, 1e-9);

  // Resetting all data forgets the sizes too.
  restored.run(restored.app().dataReset().run());
  EXPECT_TRUE(restored.app().layoutManager().allShares().empty());
}

TEST_F(TileArrangementKeysTest, CustomLayoutsKeepTheirSizesWithOneLogLine) {
  AppConfig config;
  // Two tiles of half the width above one of full width, each row half the height.
  config.layout.custom = {{"halves", {{{{50, 50}, {50, 50}}, {{100, 50}}}}}};
  testing::AppHarness harness(config);
  harness.start();
  openFourTiles(harness);
  harness.app().layoutManager().setLayout("halves");
  // The layout has three places, so the area is set for three although four tiles are open.
  harness.app().tileSizing().setArea({1200, 750, 3, kTileLimit});
  const auto before = rects(harness);
  // Starts capturing after the setup, so that the lines counted below come from the key press
  // alone.
  testing::LogCapture log;
  EXPECT_TRUE(press(harness, key("L")));
  expectRects(rects(harness), before, "unchanged");
  std::vector<std::string> layoutLines;
  // Keeps only the layout's lines, since other parts may log during the same press.
  std::copy_if(log.lines().begin(), log.lines().end(), std::back_inserter(layoutLines),
               [](const std::string& line) { return line.starts_with("[Layout]"); });
  EXPECT_EQ(layoutLines, (std::vector<std::string>{
                             "[Layout] Grow tile: the layout \"halves\" keeps the sizes of the "
                             "settings file"}));
  EXPECT_TRUE(press(harness, key("Down"))) << "the focus still moves";
  // From the upper left tile, the one below is the third, which spans the full width.
  EXPECT_EQ(activeIndex(harness), 2u);
}

TEST_F(TileArrangementKeysTest, UnusableSharesInTheSessionFileLeaveTheRestOfItAlone) {
  // Written before the harness starts, because the session is read at the start. The shares are a
  // string where an object belongs; the address and the layout in the same workspace still have to
  // be restored.
  testing::writeTextFile(
      sessionPath(),
      R"({"workspaces": [{"layout": "split-horizontal", "tiles": [{"url": "https://a/"}], "tileShares": "not shares"}]})");
  testing::AppHarness harness;
  harness.start();
  EXPECT_EQ(harness.tileUrls(), std::vector<std::string>{"https://a/"});
  EXPECT_EQ(harness.app().layoutManager().currentLayoutName(), "split-horizontal");
  EXPECT_TRUE(harness.app().layoutManager().allShares().empty());
}

}  // namespace
}  // namespace quill
