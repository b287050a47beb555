#pragma once

#include <cstdint>
#include <vector>

#include "core/layout/rect.h"

namespace quill {

// Gap between neighbouring tiles in every layout.
inline constexpr double kTileGap = 12.0;

struct GridShape {
  std::int64_t columns = 1;
  std::int64_t rows = 1;
  bool operator==(const GridShape&) const = default;
};

// Grids whose cells are closest to square, with a small penalty for empty cells.
class GridCalculator {
 public:
  static GridShape calculateGrid(std::int64_t count, double aspectRatio);
  // `count` rectangles filled row by row (none when count < 1).
  static std::vector<Rect> calculateGridRects(std::int64_t count, double width, double height);
};

}  // namespace quill
