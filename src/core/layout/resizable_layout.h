#pragma once

#include <cstdint>
#include <optional>

#include "core/layout/direction.h"
#include "core/layout/layout_manager.h"
#include "core/layout/layout_shares.h"
#include "core/layout/tile_arrangement.h"

namespace quill {

// The built-in layouts with boundaries the user has moved: the rectangles for given shares,
// and the shares after a boundary moves. Without shares the rectangles are exactly those of
// the layouts themselves.
class ResizableLayout {
 public:
  static constexpr double kSplitHorizontalShare = 0.75;
  static constexpr double kSplitVerticalShare = 0.6;

  // Shares that would make a tile smaller than the limit give way; when the area is too small
  // for them at all, the layout's even sizes are used.
  static TileArrangement arrange(BuiltInLayout layout, std::int64_t count, double width,
                                 double height, const LayoutShares& shares, TileSizeLimit limit);
  // The shares after `boundary` moved by `delta` pixels (right or down when positive). The
  // move stops where a tile would become smaller than the limit.
  static LayoutShares moveBoundary(BuiltInLayout layout, std::int64_t count, double width,
                                   double height, const LayoutShares& shares,
                                   const Boundary& boundary, double delta, TileSizeLimit limit);
  // The boundary along the tile's edge in that direction, if any.
  static std::optional<Boundary> boundaryBeside(const TileArrangement& arrangement,
                                                std::size_t tile, Direction direction);
};

}  // namespace quill
