/*
 * Lays out the built-in layouts with user-given shares and computes new shares when a line between
 * tiles is moved. A split layout is one large tile plus a grid of the others, so the split line is
 * settled first, and it determines the area in which the grid's shape, columns and rows are worked
 * out. Moving a line repeats these same steps, which keeps a boundary's part and index valid
 * between arrange and moveBoundary. Nothing is stored here: callers pass shares in and keep the
 * ones returned.
 */
#include "core/layout/resizable_layout.h"

#include <algorithm>
#include <cmath>

#include "core/layout/grid_calculator.h"
#include "core/layout/segment_sizes.h"

namespace quill {
namespace {

constexpr double kHalfGap = kTileGap / 2;
// Rounding may take a fraction of a pixel off a size or a position.
constexpr double kTolerance = 0.5;
// Floating-point error in positions computed from fractions.
constexpr double kMoveTolerance = 1e-9;
// Enough halvings to find the end of a split line's move to well below a pixel.
constexpr int kSearchSteps = 40;

// A position and size, unlike Rect, which holds edges.
struct Area {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

bool isSideBySide(BuiltInLayout layout) {
  return layout == BuiltInLayout::splitHorizontal;
}

double defaultSplit(BuiltInLayout layout) {
  return isSideBySide(layout) ? ResizableLayout::kSplitHorizontalShare
                              : ResizableLayout::kSplitVerticalShare;
}

// The split line as a fraction of the area, kept where the large tile and one column (or row)
// of the others get at least the limit; the layout's own split when they cannot.
double splitOf(BuiltInLayout layout, double extent, const LayoutShares& shares,
               TileSizeLimit limit) {
  const double fallback = defaultSplit(layout);
  if (!shares.split) return fallback;
  const double minimum = isSideBySide(layout) ? limit.width : limit.height;
  // The large tile ends half a gap before the line and the others start half a gap after it, so
  // each side needs its minimum plus that half. For an extent of 1000 and a minimum of 200 the
  // line stays between 0.206 and 0.794.
  const double lower = (minimum + kHalfGap) / extent;
  const double upper = 1 - (minimum + kHalfGap) / extent;
  // Written as a negation so that NaN from a zero extent also takes the fallback. It guards the
  // clamp as well, whose behaviour is undefined when the lower bound exceeds the upper.
  if (!(lower <= upper)) return fallback;
  return std::clamp(*shares.split, lower, upper);
}

// Where the grid part lies: the whole area, or beside or below the large tile.
Area gridArea(BuiltInLayout layout, std::int64_t count, double width, double height,
              const LayoutShares& shares, TileSizeLimit limit) {
  // A lone tile in a split layout fills everything, so there is no line to allow for.
  if (layout == BuiltInLayout::grid || count < 2) return {0, 0, width, height};
  if (isSideBySide(layout)) {
    const double split = splitOf(layout, width, shares, limit);
    return {split * width + kHalfGap, 0, (1 - split) * width - kHalfGap, height};
  }
  const double split = splitOf(layout, height, shares, limit);
  return {0, split * height + kHalfGap, width, (1 - split) * height - kHalfGap};
}

void arrangeGrid(std::int64_t count, const Area& area, const LayoutShares& shares,
                 TileSizeLimit limit, TileArrangement& arrangement) {
  if (count < 1) return;
  // The shape follows the proportions of this area and not of the window, so moving the split line
  // can change the number of columns.
  const GridShape shape = GridCalculator::calculateGrid(count, area.width / area.height);
  const auto columns = static_cast<std::size_t>(shape.columns);
  const auto rows = static_cast<std::size_t>(shape.rows);
  const std::vector<double> widths =
      SegmentSizes::divide(shares.columns, columns,
                           area.width - static_cast<double>(columns - 1) * kTileGap, limit.width);
  const std::vector<double> heights = SegmentSizes::divide(
      shares.rows, rows, area.height - static_cast<double>(rows - 1) * kTileGap, limit.height);
  std::vector<double> lefts(columns);
  std::vector<double> tops(rows);
  // Each start builds on the previous one, as columns may differ in width.
  for (std::size_t c = 0; c < columns; ++c)
    lefts[c] = c == 0 ? area.left : lefts[c - 1] + widths[c - 1] + kTileGap;
  for (std::size_t r = 0; r < rows; ++r)
    tops[r] = r == 0 ? area.top : tops[r - 1] + heights[r - 1] + kTileGap;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    const std::size_t c = i % columns;
    const std::size_t r = i / columns;
    arrangement.rects.push_back({lefts[c], tops[r], lefts[c] + widths[c], tops[r] + heights[r]});
  }
  // One boundary for each gap between neighbouring columns, none at the outer edges. It runs the
  // full height of the area, also past cells that the last row leaves empty.
  for (std::size_t c = 0; c + 1 < columns; ++c) {
    arrangement.boundaries.push_back(
        {Boundary::Part::column,
         c,
         true,
         {lefts[c] + widths[c], area.top, lefts[c + 1], area.top + area.height}});
  }
  for (std::size_t r = 0; r + 1 < rows; ++r) {
    arrangement.boundaries.push_back(
        {Boundary::Part::row,
         r,
         false,
         {area.left, tops[r] + heights[r], area.left + area.width, tops[r + 1]}});
  }
}

TileArrangement arrangeWith(BuiltInLayout layout, std::int64_t count, double width, double height,
                            const LayoutShares& shares, TileSizeLimit limit) {
  TileArrangement arrangement;
  if (count < 1) return arrangement;
  if (layout == BuiltInLayout::grid) {
    arrangeGrid(count, {0, 0, width, height}, shares, limit, arrangement);
    return arrangement;
  }
  if (count == 1) {
    arrangement.rects.push_back({0, 0, width, height});
    return arrangement;
  }
  // Uses the same splitOf result as the line below, so the large tile, the gap and the grid meet
  // exactly. At 0.75 of a width of 1000 the tile ends at 744 and the grid starts at 756.
  const Area others = gridArea(layout, count, width, height, shares, limit);
  if (isSideBySide(layout)) {
    const double line = splitOf(layout, width, shares, limit) * width;
    arrangement.rects.push_back({0, 0, line - kHalfGap, height});
    arrangement.boundaries.push_back(
        {Boundary::Part::split, 0, true, {line - kHalfGap, 0, line + kHalfGap, height}});
  } else {
    const double line = splitOf(layout, height, shares, limit) * height;
    arrangement.rects.push_back({0, 0, width, line - kHalfGap});
    arrangement.boundaries.push_back(
        {Boundary::Part::split, 0, false, {0, line - kHalfGap, width, line + kHalfGap}});
  }
  // The large tile is already at index 0, so the grid's tiles follow from index 1 and their
  // boundaries come after the split's.
  arrangeGrid(count - 1, others, shares, limit, arrangement);
  return arrangement;
}

// Shown layouts allow for rounding; a move stops at the limit itself.
bool fits(const TileArrangement& arrangement, TileSizeLimit limit, double tolerance = kTolerance) {
  // An arrangement without tiles passes.
  return std::all_of(arrangement.rects.begin(), arrangement.rects.end(), [&](const Rect& r) {
    return r.width() + tolerance >= limit.width && r.height() + tolerance >= limit.height;
  });
}

LayoutShares moveSplit(BuiltInLayout layout, std::int64_t count, double width, double height,
                       const LayoutShares& shares, double delta, TileSizeLimit limit) {
  const double extent = isSideBySide(layout) ? width : height;
  if (layout == BuiltInLayout::grid || count < 2 || !(extent > 0)) return shares;
  // Changes the split alone; column and row shares are carried along and still count when the
  // candidate is tested.
  const auto withSplit = [&shares](double split) {
    LayoutShares changed = shares;
    changed.split = split;
    return changed;
  };
  const auto fitsAt = [&](double split) {
    // Tests arrangeWith and not the public arrange, whose return to even sizes would hide that a
    // candidate does not fit.
    return fits(arrangeWith(layout, count, width, height, withSplit(split), limit), limit,
                kMoveTolerance);
  };
  // Starts from the line as it is shown, after clamping, so a stored split beyond the limits does
  // not swallow the first part of the move.
  const double from = splitOf(layout, extent, shares, limit);
  // The delta is in pixels: moving a line at 0.75 by -100 in an extent of 1000 asks for 0.65.
  const double to = splitOf(layout, extent, withSplit(from + delta / extent), limit);
  if (fitsAt(to)) return withSplit(to);
  // The search needs a fitting end to start from; without one the line stays put.
  if (!fitsAt(from)) return shares;
  // The smaller tiles' grid may need more room than one column or row: go as far as it allows.
  double reachable = from;
  double blocked = to;
  // Halves the stretch between a split that fits and one that does not, keeping one of each at the
  // ends. From 1000 pixels, 40 halvings leave about a billionth of a pixel.
  for (int step = 0; step < kSearchSteps; ++step) {
    const double middle = (reachable + blocked) / 2;
    (fitsAt(middle) ? reachable : blocked) = middle;
  }
  // The end known to fit, not the middle, which may lie just beyond the limit.
  return withSplit(reachable);
}

LayoutShares moveGridLine(BuiltInLayout layout, std::int64_t count, double width, double height,
                          const LayoutShares& shares, const Boundary& boundary, double delta,
                          TileSizeLimit limit) {
  // Area and shape are found in the same way as when arranging, or the index could name a
  // different line from the one on screen.
  const Area area = gridArea(layout, count, width, height, shares, limit);
  // The large tile of a split layout is not part of the grid.
  const std::int64_t gridCount = layout == BuiltInLayout::grid ? count : count - 1;
  if (gridCount < 2) return shares;
  const GridShape shape = GridCalculator::calculateGrid(gridCount, area.width / area.height);
  const bool columns = boundary.part == Boundary::Part::column;
  const auto segments = static_cast<std::size_t>(columns ? shape.columns : shape.rows);
  if (boundary.index + 1 >= segments) return shares;
  const double length =
      (columns ? area.width : area.height) - static_cast<double>(segments - 1) * kTileGap;
  const double minimum = columns ? limit.width : limit.height;
  LayoutShares moved = shares;
  std::vector<double>& line = columns ? moved.columns : moved.rows;
  // Dividing first turns the shares into the sizes on screen, one for each segment, so that the
  // pixel delta applies to them even when no shares were stored.
  line = SegmentSizes::moveBoundary(SegmentSizes::divide(line, segments, length, minimum),
                                    boundary.index, delta, minimum);
  return moved;
}

// Spans that merely touch do not overlap: 0 to 100 and 100 to 200 share a length of 0.
bool spansOverlap(double firstStart, double firstEnd, double secondStart, double secondEnd) {
  return std::min(firstEnd, secondEnd) - std::max(firstStart, secondStart) > kTolerance;
}

}  // namespace

TileArrangement ResizableLayout::arrange(BuiltInLayout layout, std::int64_t count, double width,
                                         double height, const LayoutShares& shares,
                                         TileSizeLimit limit) {
  TileArrangement shaped = arrangeWith(layout, count, width, height, shares, limit);
  // Without shares the second pass would give the same result, so the layout is returned even when
  // its tiles are below the limit.
  if (shares.empty() || fits(shaped, limit)) return shaped;
  // Drops the shares as a whole, for this arrangement only. The caller's shares are untouched, so
  // the user's sizes return once there is room for them.
  return arrangeWith(layout, count, width, height, LayoutShares{}, limit);
}

LayoutShares ResizableLayout::moveBoundary(BuiltInLayout layout, std::int64_t count, double width,
                                           double height, const LayoutShares& shares,
                                           const Boundary& boundary, double delta,
                                           TileSizeLimit limit) {
  // An infinite or NaN distance would spread into the shares.
  if (!std::isfinite(delta)) return shares;
  if (boundary.part == Boundary::Part::split)
    return moveSplit(layout, count, width, height, shares, delta, limit);
  return moveGridLine(layout, count, width, height, shares, boundary, delta, limit);
}

std::optional<Boundary> ResizableLayout::boundaryBeside(const TileArrangement& arrangement,
                                                        std::size_t tile, Direction direction) {
  if (tile >= arrangement.rects.size()) return std::nullopt;
  const Rect& r = arrangement.rects[tile];
  for (const Boundary& boundary : arrangement.boundaries) {
    // Moving left or right crosses a vertical line, moving up or down a horizontal one.
    if (boundary.vertical != isHorizontal(direction)) continue;
    const Rect& gap = boundary.gap;
    bool beside = false;
    switch (direction) {
      case Direction::left:
        // The gap's far edge must lie on the tile's near edge. With a gap from 744 to 756, going
        // left from a tile that starts at 756 and going right from one that ends at 744 find the
        // same boundary.
        beside = std::fabs(gap.right - r.left) < kTolerance;
        break;
      case Direction::right:
        beside = std::fabs(gap.left - r.right) < kTolerance;
        break;
      case Direction::up:
        beside = std::fabs(gap.bottom - r.top) < kTolerance;
        break;
      case Direction::down:
        beside = std::fabs(gap.top - r.bottom) < kTolerance;
        break;
    }
    // A matching edge is not enough: the line must also run along some of the tile's side, not
    // just lie at the same position elsewhere.
    const bool alongside = boundary.vertical ? spansOverlap(gap.top, gap.bottom, r.top, r.bottom)
                                             : spansOverlap(gap.left, gap.right, r.left, r.right);
    if (beside && alongside) return boundary;
  }
  // Reached for a tile at the edge of the area, which has no line to move on that side.
  return std::nullopt;
}

}  // namespace quill
