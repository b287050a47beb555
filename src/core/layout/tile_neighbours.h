#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/layout/direction.h"
#include "core/layout/rect.h"

namespace quill {

// Which tile lies next to another in a direction, by the tiles' rectangles.
class TileNeighbours {
 public:
  // The nearest tile that lies wholly on that side and runs alongside the tile; of equally
  // near ones, the one alongside for the longest stretch, then the one nearest its middle,
  // then the earlier one. None at the edge of the layout.
  static std::optional<std::size_t> inDirection(const std::vector<Rect>& rects, std::size_t from,
                                                Direction direction);
};

}  // namespace quill
