#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/utils/observable.h"
#include "core/tiles/tile_info.h"

namespace quill {

enum class TileLimit { respect, exceed };

// The ordered list of open tiles, the active tile and the tile maximum. Each command that
// changes something notifies the listeners exactly once.
class TileManager : public Observable {
 public:
  // Taken as given: a maximum of 0 or less refuses every tile.
  explicit TileManager(std::int64_t maxTiles) : maxTiles_(maxTiles) {}

  std::vector<TilePtr> tiles() const { return tiles_; }
  std::size_t count() const { return tiles_.size(); }
  const std::optional<std::string>& activeTileId() const { return activeTileId_; }
  std::int64_t maxTiles() const { return maxTiles_; }
  // None when no tile is active; the first tile when the active id is stale; a placeholder
  // (empty id, URL and title, profile 0) when the list is empty.
  TilePtr activeTile() const;
  TilePtr findTile(const std::string& tileId) const;
  std::optional<std::size_t> indexOf(const std::string& tileId) const;
  bool canOpenNewTile() const;

  bool openTile(TilePtr tile);
  // `exceed`: also when every place is taken (an undo puts back what an eviction took).
  bool openTileAtIndex(TilePtr tile, std::int64_t index, TileLimit limit = TileLimit::respect);
  // Without `activate`, the active tile stays active (when there is one).
  bool openTileAfter(TilePtr tile, const std::string& sourceTileId, bool activate = true);
  void closeTile(const std::string& tileId);
  void switchToTile(const std::string& tileId);
  void switchToIndex(std::int64_t index);
  void moveTile(std::int64_t from, std::int64_t to);
  void moveTileById(const std::string& draggedTileId, const std::string& targetTileId);
  void updateTileUrl(const std::string& tileId, const std::string& url);
  void setMaxTiles(std::int64_t maxTiles);

 private:
  void insertActive(TilePtr tile, std::size_t index, bool activate = true);

  std::int64_t maxTiles_;
  std::vector<TilePtr> tiles_;
  std::optional<std::string> activeTileId_;
};

}  // namespace quill
