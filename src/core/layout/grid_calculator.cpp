/*
 * Chooses how many columns and rows a number of tiles gets, then cuts the given area into that
 * grid with a fixed gap between cells. The shape depends on the area's proportions, so resizing
 * the area can change the column count.
 */
#include "core/layout/grid_calculator.h"

#include <cmath>
#include <limits>

namespace quill {

GridShape GridCalculator::calculateGrid(std::int64_t count, double aspectRatio) {
  if (count <= 1) return {1, 1};
  // Stays the answer when no score is finite, as with a zero height that makes the ratio infinite.
  GridShape best{1, count};
  double bestScore = std::numeric_limits<double>::infinity();
  for (std::int64_t columns = 1; columns <= count; ++columns) {
    // Rounds up: 5 tiles in 3 columns need 2 rows, leaving 1 empty cell.
    const std::int64_t rows = (count + columns - 1) / columns;
    const std::int64_t emptyCells = columns * rows - count;
    // An even count only takes grids that it fills exactly.
    if (count % 2 == 0 && emptyCells > 0) continue;
    const double cellRatio = static_cast<double>(rows) * aspectRatio / static_cast<double>(columns);
    // The logarithm rates twice as wide and twice as tall alike. For 5 tiles at ratio 1.6, 3x2
    // scores about 0.06 + 0.1 and 2x3 about 0.88 + 0.1, so 3x2 wins.
    const double score = std::fabs(std::log(cellRatio)) + 0.1 * static_cast<double>(emptyCells);
    // Strictly less: ties keep fewer columns, and NaN never wins.
    if (score < bestScore) {
      bestScore = score;
      best = {columns, rows};
    }
  }
  return best;
}

std::vector<Rect> GridCalculator::calculateGridRects(std::int64_t count, double width,
                                                     double height) {
  std::vector<Rect> rects;
  if (count < 1) return rects;
  const GridShape grid = calculateGrid(count, width / height);
  const auto columns = static_cast<double>(grid.columns);
  const auto rows = static_cast<double>(grid.rows);
  const double cellWidth = (width - (columns - 1) * kTileGap) / columns;
  const double cellHeight = (height - (rows - 1) * kTileGap) / rows;
  rects.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const auto column = static_cast<double>(i % grid.columns);
    const auto row = static_cast<double>(i / grid.columns);
    const double left = column * (cellWidth + kTileGap);
    const double top = row * (cellHeight + kTileGap);
    rects.push_back({left, top, left + cellWidth, top + cellHeight});
  }
  return rects;
}

}  // namespace quill
