/*
 * Keeps recently closed tiles in a bounded deque, newest at the back, so that popLast() reopens in
 * reverse order of closing.
 */
#include "core/tiles/closed_tiles.h"

#include <algorithm>

namespace quill {

void ClosedTiles::push(ClosedTile tile) {
  // Only the oversized state goes; the entry itself still takes its place.
  if (tile.sessionState.size() > kMaxSessionStateBytes) tile.sessionState.clear();
  entries_.push_back(std::move(tile));
  while (entries_.size() > kMaxEntries) entries_.pop_front();
}

std::optional<ClosedTile> ClosedTiles::popLast() {
  if (entries_.empty()) return std::nullopt;
  ClosedTile last = std::move(entries_.back());
  entries_.pop_back();
  return last;
}

void ClosedTiles::remove(const std::string& tileId) {
  std::erase_if(entries_, [&](const ClosedTile& tile) { return tile.tileId == tileId; });
}

}  // namespace quill
