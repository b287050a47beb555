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
  double zoom = 1.0;

  static EvictedTileInfo fromTile(const TileInfo& tile) {
    return {tile.tileId, tile.url, tile.title, tile.profileId, tile.zoom};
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
