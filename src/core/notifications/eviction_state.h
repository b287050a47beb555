#pragma once

#include <cstdint>
#include <string>

#include "core/tiles/tile_info.h"

namespace quill {

// A copy of an evicted tile as it was at eviction.
struct EvictedTileInfo {
  std::string tileId;
  std::string url;
  std::string title;
  std::int64_t profileId = 0;
  std::string stateKey;
  // The tile's back/forward list when it went (opaque, from the host); empty when none.
  std::string sessionState;
  double zoom = 1.0;
  // The page's title when it went, for the notice; empty when it named none.
  std::string pageTitle{};

  // Every field of the tile goes into the copy and comes back out of it, so that whatever a
  // tile keeps returns with the undo.
  static EvictedTileInfo fromTile(const TileInfo& tile) {
    return {tile.tileId, tile.url, tile.title, tile.profileId, tile.stateKey, {}, tile.zoom, {}};
  }
  TilePtr toTile(std::string newTileId) const {
    auto tile = std::make_shared<TileInfo>();
    tile->tileId = std::move(newTileId);
    tile->url = url;
    tile->title = title;
    tile->profileId = profileId;
    tile->stateKey = stateKey;
    tile->zoom = zoom;
    return tile;
  }
  bool operator==(const EvictedTileInfo&) const = default;
};

struct EvictionResult {
  EvictedTileInfo evicted;
  std::int64_t index = 0;  // the last index of the list at the time
  bool operator==(const EvictionResult&) const = default;
};

// An eviction offered for undo: the tile, its place, and the tile whose opening evicted it.
struct EvictionState {
  EvictedTileInfo evicted;
  std::int64_t index = 0;
  std::string newTileId;
  bool operator==(const EvictionState&) const = default;
};

}  // namespace quill
