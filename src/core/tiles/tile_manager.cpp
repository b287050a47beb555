#include "core/tiles/tile_manager.h"

#include <algorithm>

namespace quill {

TilePtr TileManager::activeTile() const {
  if (!activeTileId_) return nullptr;
  if (auto tile = findTile(*activeTileId_)) return tile;
  if (!tiles_.empty()) return tiles_.front();
  return std::make_shared<TileInfo>();
}

TilePtr TileManager::findTile(const std::string& tileId) const {
  auto index = indexOf(tileId);
  return index ? tiles_[*index] : nullptr;
}

std::optional<std::size_t> TileManager::indexOf(const std::string& tileId) const {
  auto it = std::find_if(tiles_.begin(), tiles_.end(),
                         [&](const TilePtr& tile) { return tile->tileId == tileId; });
  if (it == tiles_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - tiles_.begin());
}

bool TileManager::canOpenNewTile() const {
  return static_cast<std::int64_t>(tiles_.size()) < maxTiles_;
}

void TileManager::insertActive(TilePtr tile, std::size_t index, bool activate) {
  // A tile opened behind the others still becomes active when no other tile is.
  if (activate || !activeTileId_ || !findTile(*activeTileId_)) activeTileId_ = tile->tileId;
  tiles_.insert(tiles_.begin() + static_cast<std::ptrdiff_t>(index), std::move(tile));
  notifyListeners();
}

bool TileManager::openTile(TilePtr tile) {
  if (!canOpenNewTile()) return false;
  insertActive(std::move(tile), 0);
  return true;
}

bool TileManager::openTileAtIndex(TilePtr tile, std::int64_t index, TileLimit limit) {
  if (limit == TileLimit::respect && !canOpenNewTile()) return false;
  const auto clamped = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(count()));
  insertActive(std::move(tile), static_cast<std::size_t>(clamped));
  return true;
}

bool TileManager::openTileAfter(TilePtr tile, const std::string& sourceTileId, bool activate) {
  if (!canOpenNewTile()) return false;
  auto source = indexOf(sourceTileId);
  insertActive(std::move(tile), source ? *source + 1 : 0, activate);
  return true;
}

void TileManager::closeTile(const std::string& tileId) {
  std::erase_if(tiles_, [&](const TilePtr& tile) { return tile->tileId == tileId; });
  if (activeTileId_ == tileId) {
    activeTileId_ = tiles_.empty() ? std::nullopt : std::optional(tiles_.front()->tileId);
  }
  notifyListeners();
}

void TileManager::switchToTile(const std::string& tileId) {
  if (!indexOf(tileId)) return;
  activeTileId_ = tileId;
  notifyListeners();
}

void TileManager::switchToIndex(std::int64_t index) {
  if (index < 0 || index >= static_cast<std::int64_t>(count())) return;
  activeTileId_ = tiles_[static_cast<std::size_t>(index)]->tileId;
  notifyListeners();
}

void TileManager::moveTile(std::int64_t from, std::int64_t to) {
  const auto size = static_cast<std::int64_t>(count());
  if (from < 0 || from >= size || to < 0 || to >= size || from == to) return;
  TilePtr moved = tiles_[static_cast<std::size_t>(from)];
  tiles_.erase(tiles_.begin() + from);
  tiles_.insert(tiles_.begin() + to, std::move(moved));
  notifyListeners();
}

void TileManager::moveTileById(const std::string& draggedTileId, const std::string& targetTileId) {
  if (draggedTileId == targetTileId) return;
  auto from = indexOf(draggedTileId);
  auto to = indexOf(targetTileId);
  if (from && to) moveTile(static_cast<std::int64_t>(*from), static_cast<std::int64_t>(*to));
}

void TileManager::updateTileUrl(const std::string& tileId, const std::string& url) {
  if (auto tile = findTile(tileId)) {
    tile->url = url;
    notifyListeners();
  }
}

void TileManager::setMaxTiles(std::int64_t maxTiles) {
  if (maxTiles < 1 || maxTiles == maxTiles_) return;
  maxTiles_ = maxTiles;
  notifyListeners();
}

}  // namespace quill
