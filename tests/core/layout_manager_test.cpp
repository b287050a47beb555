/*
 * Checks which grid GridCalculator picks for a tile count and aspect ratio, which rectangles
 * LayoutManager computes from it or from a split or custom layout, and how the current layout's
 * name, tile maximum and listeners respond to setLayout, cycleLayout and updateConfig. Each
 * LayoutManager test builds its managers with configWith and compares geometry through
 * expectRects. The expected rectangles are worked by hand with a gap of 12 between tiles: two
 * equal columns in 1200 are (1200 - 12) / 2 = 594 wide, so the second starts at 606.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/layout/grid_calculator.h"
#include "core/layout/layout_manager.h"

namespace quill {
namespace {

void expectRects(const std::vector<Rect>& actual, const std::vector<Rect>& expected,
                 const std::string& what) {
  // A fatal assertion leaves only this helper: it keeps the loop inside both vectors, and the
  // caller still goes on to its next case.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // A tolerance is needed because values such as 712.8 have no exact binary form.
    EXPECT_NEAR(actual[i].left, expected[i].left, 1e-9) << what << " #" << i;
    EXPECT_NEAR(actual[i].top, expected[i].top, 1e-9) << what << " #" << i;
    EXPECT_NEAR(actual[i].right, expected[i].right, 1e-9) << what << " #" << i;
    EXPECT_NEAR(actual[i].bottom, expected[i].bottom, 1e-9) << what << " #" << i;
  }
}

// The custom layouts are a vector of pairs, so they keep the order given here, which the cycle
// test relies on.
LayoutConfig configWith(std::int64_t tiles,
                        std::vector<std::pair<std::string, CustomLayoutConfig>> custom = {},
                        std::string defaultLayout = "grid") {
  LayoutConfig config;
  config.tiles = tiles;
  config.custom = std::move(custom);
  config.defaultLayout = std::move(defaultLayout);
  return config;
}

// Rows [60x70, 40x70] and [30x30, 30x30, 30x30].
CustomLayoutConfig workedExampleLayout() {
  // Each pair is width and height in percent of what the gaps leave. In 1200 x 750 the first place
  // is 60% of 1188 = 712.8 wide and 70% of 738 = 516.6 high. The second row takes 30% of 1176 =
  // 352.8 per place, and the width left over widens its two gaps to 70.8.
  return {{{{60, 70}, {40, 70}}, {{30, 30}, {30, 30}, {30, 30}}}};
}

TEST(GridCalculator, ChoosesTheGridsOfTheWorkedTable) {
  struct Case {
    std::int64_t tiles;
    GridShape wide;    // 1200 x 750
    // In a square area a grid and its transpose fit equally well, and the one with fewer columns
    // is expected: 8 tiles give 2 columns by 4 rows, not 4 by 2.
    GridShape square;  // ratio 1
  } cases[] = {
      {1, {1, 1}, {1, 1}}, {2, {2, 1}, {1, 2}}, {3, {2, 2}, {2, 2}},
      {4, {2, 2}, {2, 2}}, {5, {3, 2}, {2, 3}}, {6, {3, 2}, {2, 3}},
      {7, {4, 2}, {3, 3}}, {8, {4, 2}, {2, 4}}, {9, {3, 3}, {3, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GridCalculator::calculateGrid(c.tiles, 1200.0 / 750.0), c.wide) << c.tiles;
    EXPECT_EQ(GridCalculator::calculateGrid(c.tiles, 1.0), c.square) << c.tiles;
  }
}

TEST(GridCalculator, DegenerateAreasAndCounts) {
  EXPECT_EQ(GridCalculator::calculateGrid(0, 1.6), (GridShape{1, 1}));
  EXPECT_EQ(GridCalculator::calculateGrid(-4, 1.6), (GridShape{1, 1}));
  // Zero width, zero height and 0/0 never give a finite score: one column.
  EXPECT_EQ(GridCalculator::calculateGrid(5, 0.0 / 750.0), (GridShape{1, 5}));
  EXPECT_EQ(GridCalculator::calculateGrid(5, 1200.0 / 0.0), (GridShape{1, 5}));
  EXPECT_EQ(GridCalculator::calculateGrid(5, std::nan("")), (GridShape{1, 5}));
  // A count of 0 still has a 1 by 1 shape, yet yields no rectangle.
  EXPECT_TRUE(GridCalculator::calculateGridRects(0, 100, 100).empty());
}

TEST(LayoutManager, RectanglesOfTheWorkedExamples) {
  struct Case {
    std::string layout;
    std::int64_t tiles;
    // The splits put half a gap on each side of the dividing line: 75% of 1200 is 900, giving 894
    // and 906, and 60% of 750 is 450, giving 444 and 456. With 3 tiles the worked layout's last
    // tile stays 352.8 wide, so the row's unused places still count towards its size.
    std::vector<Rect> expected;
  } cases[] = {
      {"grid", 3, {{0, 0, 594, 369}, {606, 0, 1200, 369}, {0, 381, 594, 750}}},
      {"grid",
       5,
       {{0, 0, 392, 369},
        {404, 0, 796, 369},
        {808, 0, 1200, 369},
        {0, 381, 392, 750},
        {404, 381, 796, 750}}},
      {"split-horizontal", 3, {{0, 0, 894, 750}, {906, 0, 1200, 369}, {906, 381, 1200, 750}}},
      {"split-vertical", 3, {{0, 0, 1200, 444}, {0, 456, 594, 750}, {606, 456, 1200, 750}}},
      {"worked",
       5,
       {{0, 0, 712.8, 516.6},
        {724.8, 0, 1200, 516.6},
        {0, 528.6, 352.8, 750},
        {423.6, 528.6, 776.4, 750},
        {847.2, 528.6, 1200, 750}}},
      {"worked", 3, {{0, 0, 712.8, 516.6}, {724.8, 0, 1200, 516.6}, {0, 528.6, 352.8, 750}}},
  };
  for (const Case& c : cases) {
    LayoutManager manager(configWith(9, {{"worked", workedExampleLayout()}}));
    manager.setLayout(c.layout);
    expectRects(manager.calculateRects(c.tiles, 1200, 750), c.expected,
                c.layout + " x" + std::to_string(c.tiles));
  }
}

TEST(LayoutManager, OneTileFillsTheAreaInEveryBuiltInLayout) {
  for (const char* name : {"grid", "split-horizontal", "split-vertical"}) {
    LayoutManager manager(configWith(4, {}, name));
    expectRects(manager.calculateRects(1, 800, 600), {{0, 0, 800, 600}}, name);
  }
}

TEST(LayoutManager, CountIsClampedToTheLayoutMaximum) {
  LayoutManager manager(configWith(4));
  EXPECT_TRUE(manager.calculateRects(0, 1200, 750).empty());
  EXPECT_TRUE(manager.calculateRects(-2, 1200, 750).empty());
  EXPECT_EQ(manager.calculateRects(7, 1200, 750).size(), 4u);
}

TEST(LayoutManager, TileLimitBelowOneNeverThrowsAndShowsNothing) {
  for (std::int64_t limit : {0, -3}) {
    LayoutManager manager(configWith(limit, {{"c", workedExampleLayout()}}));
    EXPECT_TRUE(manager.calculateRects(3, 1200, 750).empty());
    manager.setLayout("c");
    // The limit comes back unchanged, even when negative, and overrides the five places of the
    // custom layout.
    EXPECT_EQ(manager.maxTiles(), limit);
    EXPECT_TRUE(manager.calculateRects(3, 1200, 750).empty());
  }
}

TEST(LayoutManager, CustomLayoutPlacesAndMaximum) {
  struct Case {
    const char* what;
    CustomLayoutConfig layout;
    std::int64_t tiles;
    // The smaller of the limit and the number of places, but at least 1 here even when there are
    // no places and nothing is drawn.
    std::int64_t expectedMax;
    std::vector<Rect> expectedRects;  // for 4 tiles in 1000 x 500
  } cases[] = {
      {"six places, limit 4", {{{{}, {}, {}}, {{}, {}, {}}}}, 4, 4, {}},
      {"no places", {}, 4, 1, {}},
      {"only empty rows", {{{}, {}}}, 4, 1, {}},
      {"first row empty", {{{}, {{50, 50}}}}, 4, 1, {}},
      {"empty row stops, later rows still counted",
       {{{{50, 50}}, {}, {{50, 50}}}},
       4,
       2,
       {{0, 0, 500, 244}}},
      {"single tile at half width", {{{{50, 100}}}}, 4, 1, {{0, 0, 500, 500}}},
  };
  for (Case& c : cases) {
    LayoutManager manager(configWith(c.tiles, {{"c", c.layout}}, "c"));
    EXPECT_EQ(manager.maxTiles(), c.expectedMax) << c.what;
    // This case leaves its rectangles out of the table, so only their number is compared.
    if (std::string(c.what) == "six places, limit 4") {
      EXPECT_EQ(manager.calculateRects(4, 1000, 500).size(), 4u) << c.what;
    } else {
      expectRects(manager.calculateRects(4, 1000, 500), c.expectedRects, c.what);
    }
  }
}

TEST(LayoutManager, CustomLayoutShadowsABuiltInOfTheSameName) {
  LayoutManager manager(configWith(4, {{"grid", {{{{100, 100}}}}}}));
  EXPECT_EQ(manager.maxTiles(), 1);
  expectRects(manager.calculateRects(3, 300, 200), {{0, 0, 300, 200}}, "custom grid");
}

TEST(LayoutManager, SetLayoutIgnoresTheCurrentAndUnknownNames) {
  LayoutManager manager(configWith(4, {{"mine", workedExampleLayout()}}));
  int notifications = 0;
  manager.addListener([&] { ++notifications; });
  manager.setLayout("grid");
  // Names are case-sensitive, so this one is unknown.
  manager.setLayout("Grid");
  manager.setLayout("nope");
  EXPECT_EQ(notifications, 0);
  manager.setLayout("mine");
  EXPECT_EQ(manager.currentLayoutName(), "mine");
  EXPECT_EQ(manager.builtInLayout(), std::nullopt);
  manager.setLayout("split-vertical");
  EXPECT_EQ(manager.builtInLayout(), BuiltInLayout::splitVertical);
  EXPECT_EQ(toString(*manager.builtInLayout()), "BuiltInLayout.splitVertical");
  EXPECT_EQ(notifications, 2);
}

TEST(LayoutManager, CycleGoesThroughBuiltInsThenCustomsAndBackToGrid) {
  // The default is kept as the current name although no layout has it. As it has no position in
  // the list, the first step of the cycle lands on grid.
  LayoutManager manager(configWith(4, {{"b", {}}, {"a", {}}}, "unknown-default"));
  EXPECT_EQ(manager.currentLayoutName(), "unknown-default");
  EXPECT_EQ(manager.availableLayouts(),
            (std::vector<std::string>{"grid", "split-horizontal", "split-vertical", "b", "a"}));
  // An unknown name is drawn as a grid until the cycle leaves it.
  expectRects(manager.calculateRects(1, 10, 10), {{0, 0, 10, 10}}, "unknown");
  std::vector<std::string> visited;
  for (int i = 0; i < 6; ++i) {
    manager.cycleLayout();
    visited.push_back(manager.currentLayoutName());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"grid", "split-horizontal", "split-vertical", "b",
                                               "a", "grid"}));
}

TEST(LayoutManager, UpdateConfigKeepsAnExistingLayoutAndAlwaysNotifies) {
  LayoutManager manager(configWith(4, {{"mine", workedExampleLayout()}}, "mine"));
  int notifications = 0;
  manager.addListener([&] { ++notifications; });

  manager.updateConfig(configWith(6, {{"mine", workedExampleLayout()}}, "grid"));
  EXPECT_EQ(manager.currentLayoutName(), "mine");
  // The layout's 2 + 3 places are now below the limit of 6.
  EXPECT_EQ(manager.maxTiles(), 5);

  // With "mine" gone from the configuration, the new default takes over.
  manager.updateConfig(configWith(6, {}, "split-horizontal"));
  EXPECT_EQ(manager.currentLayoutName(), "split-horizontal");
  EXPECT_EQ(manager.builtInLayout(), BuiltInLayout::splitHorizontal);

  manager.updateConfig(configWith(6, {}, "grid"));
  EXPECT_EQ(manager.currentLayoutName(), "split-horizontal");

  manager.setLayout("grid");
  manager.updateConfig(configWith(3, {}, "gone"));
  EXPECT_EQ(manager.currentLayoutName(), "grid");
  // Four updates, two of which keep the name, and one setLayout.
  EXPECT_EQ(notifications, 5);
}

}  // namespace
}  // namespace quill
