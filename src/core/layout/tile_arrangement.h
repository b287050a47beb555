#pragma once

#include <cstddef>
#include <vector>

#include "core/layout/rect.h"

namespace quill {

// The smallest size a tile may be given by moving boundaries.
struct TileSizeLimit {
  double width = 120;
  double height = 80;
  bool operator==(const TileSizeLimit&) const = default;
};

// A line between tiles that can be moved: the split line of the split layouts, or the line
// after a column or a row of a grid (in the split layouts, the grid of the smaller tiles).
struct Boundary {
  enum class Part { split, column, row };
  Part part = Part::column;
  // For columns and rows: the boundary after column or row `index`.
  std::size_t index = 0;
  // A vertical line moves left and right.
  bool vertical = true;
  // The gap the line runs through, where the pointer takes hold of it.
  Rect gap;
  bool operator==(const Boundary&) const = default;
};

// The shown tiles' rectangles and the boundaries between them (none for custom layouts).
struct TileArrangement {
  std::vector<Rect> rects;
  std::vector<Boundary> boundaries;
};

}  // namespace quill
