#pragma once

#include <cstdint>
#include <optional>

#include "core/layout/direction.h"
#include "core/layout/layout_manager.h"
#include "core/layout/tile_arrangement.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// Where the tile area lays the tiles out, as the screen last reported it.
struct TileAreaGeometry {
  double width = 0;
  double height = 0;
  std::int64_t shownTiles = 0;
  TileSizeLimit limit;
  bool operator==(const TileAreaGeometry&) const = default;
};

// The keyboard's way of arranging the tiles: the active tile grows in a direction, all sizes
// become even again, the focus moves to the tile beside the active one.
class TileSizing {
 public:
  // A step of the keyboard moves a boundary by this fraction of the area's width or height.
  static constexpr double kKeyboardStep = 0.05;

  TileSizing(LayoutManager& layouts, TileManager& tiles);

  void setArea(const TileAreaGeometry& area) { area_ = area; }
  const std::optional<TileAreaGeometry>& area() const { return area_; }
  // The shown tiles as the area lays them out now.
  TileArrangement arrangement() const;

  // Each answers whether something changed.
  bool growActiveTile(Direction direction);
  bool evenSizes();
  bool focusNeighbour(Direction direction);

 private:
  // Logs why the layout keeps its sizes when it does.
  bool checkResizable(const char* action) const;
  std::optional<std::size_t> activeShownIndex() const;

  LayoutManager& layouts_;
  TileManager& tiles_;
  std::optional<TileAreaGeometry> area_;
};

}  // namespace quill
