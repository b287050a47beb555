/*
 * Turns keyboard directions into changes of the layout or the focus. Growing and moving the focus
 * both find the active tile's place among the shown tiles, then work on a freshly computed
 * arrangement; growing and evening out first ask whether the layout can be resized. Until setArea
 * has been called, arrangement() is empty, and growing and moving the focus do nothing.
 */
#include "core/layout/tile_sizing.h"

#include "base/utils/debug_log.h"
#include "core/layout/resizable_layout.h"
#include "core/layout/tile_neighbours.h"

namespace quill {
namespace {

const char* nameOf(Direction direction) {
  switch (direction) {
    case Direction::left:
      return "left";
    case Direction::right:
      return "right";
    case Direction::up:
      return "up";
    case Direction::down:
      return "down";
  }
  return "";
}

}  // namespace

TileSizing::TileSizing(LayoutManager& layouts, TileManager& tiles)
    : layouts_(layouts), tiles_(tiles) {}

TileArrangement TileSizing::arrangement() const {
  if (!area_) return {};
  return layouts_.arrange(area_->shownTiles, area_->width, area_->height, area_->limit);
}

std::optional<std::size_t> TileSizing::activeShownIndex() const {
  const auto& active = tiles_.activeTileId();
  if (!active || !area_) return std::nullopt;
  const auto index = tiles_.indexOf(*active);
  // Tiles past the shown ones have no rectangle: with 4 shown tiles, index 3 is accepted and index
  // 4 gives none.
  if (!index || static_cast<std::int64_t>(*index) >= area_->shownTiles) return std::nullopt;
  return index;
}

bool TileSizing::checkResizable(const char* action) const {
  if (layouts_.isResizable()) return true;
  debugLog(std::string("[Layout] ") + action + ": the layout \"" + layouts_.currentLayoutName() +
           "\" keeps the sizes of the settings file");
  return false;
}

bool TileSizing::growActiveTile(Direction direction) {
  if (!checkResizable("Grow tile")) return false;
  const auto index = activeShownIndex();
  if (!index) return false;
  const TileArrangement current = arrangement();
  const auto boundary = ResizableLayout::boundaryBeside(current, *index, direction);
  if (!boundary) {
    debugLog(std::string("[Layout] Grow tile: no boundary ") + nameOf(direction) +
             " of the active tile");
    return false;
  }
  // area_ is set here, because activeShownIndex() gives no index without it.
  const double extent = boundary->vertical ? area_->width : area_->height;
  const bool towardsStart = direction == Direction::left || direction == Direction::up;
  // Positive moves go right or down. In an area 1200 wide, growing to the left gives -1 * 0.05 *
  // 1200 = -60.
  const double delta = (towardsStart ? -1 : 1) * kKeyboardStep * extent;
  const LayoutShares before = layouts_.currentShares();
  layouts_.moveBoundary(before, *boundary, delta, area_->shownTiles, area_->width, area_->height,
                        area_->limit);
  // Compares the shares instead of trusting the call, since a boundary already stopped by the
  // minimum size does not move.
  return !layouts_.currentShares().isCloseTo(before);
}

bool TileSizing::evenSizes() {
  if (!checkResizable("Even sizes")) return false;
  const LayoutShares before = layouts_.currentShares();
  layouts_.evenSizes();
  // Empty shares mean the sizes were even already, so nothing changed.
  return !before.empty();
}

bool TileSizing::focusNeighbour(Direction direction) {
  const auto index = activeShownIndex();
  if (!index) return false;
  const auto neighbour = TileNeighbours::inDirection(arrangement().rects, *index, direction);
  if (!neighbour) return false;
  tiles_.switchToIndex(static_cast<std::int64_t>(*neighbour));
  return true;
}

}  // namespace quill
