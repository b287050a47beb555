#include "core/app/tile_state_keeper.h"

#include <set>
#include <vector>

#include "core/async/run_without_waiting.h"
#include "core/config/tile_state_store.h"
#include "core/utils/debug_log.h"

namespace quill {

TileStateKeeper::TileStateKeeper(EventLoop& loop, FileQueue& files, WebViewHost& host,
                                 TileManager& tiles)
    : loop_(loop), files_(files), host_(host), tiles_(tiles) {}

void TileStateKeeper::detach(Task<void> task) {
  // Started without waiting; a failed write is tried again at the next change.
  runWithoutWaiting(std::move(task), "Updating a tile's saved state");
}

void TileStateKeeper::pageChanged(const std::string& tileId) {
  auto it = kept_.find(tileId);
  if (disposed_ || it == kept_.end()) return;
  it->second.capture = loop_.startTimer(kCaptureDelay, [this, tileId] {
    if (auto found = kept_.find(tileId); found != kept_.end()) found->second.capture.reset();
    detach(capture(tileId));
  });
}

void TileStateKeeper::tilesChanged() {
  if (disposed_) return;
  std::set<std::string> open;
  std::set<std::string> openKeys;
  for (const TilePtr& tile : tiles_.tiles()) {
    open.insert(tile->tileId);
    openKeys.insert(tile->stateKey);
    if (!kept_.count(tile->tileId)) kept_[tile->tileId].stateKey = tile->stateKey;
  }
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (open.count(it->first)) {
      ++it;
      continue;
    }
    // A tile that comes back under the same key (an undone eviction) writes it again.
    if (!openKeys.count(it->second.stateKey)) detach(removeTileState(files_, it->second.stateKey));
    it = kept_.erase(it);
  }
}

Task<void> TileStateKeeper::capture(std::string tileId) {
  std::string state;
  try {
    state = co_await host_.sessionState(tileId);
  } catch (const std::exception& error) {
    debugLog(std::string("[Session] Could not capture the state of a tile: ") + error.what());
    co_return;
  }
  // Closed meanwhile: its file is gone and must stay gone.
  auto it = kept_.find(tileId);
  if (disposed_ || it == kept_.end()) co_return;
  if (state.empty() || state.size() > kMaxTileStateBytes || state == it->second.written) co_return;
  it->second.written = state;
  co_await saveTileState(files_, it->second.stateKey, std::move(state));
}

Task<void> TileStateKeeper::captureAll() {
  std::vector<std::string> ids;
  for (auto& [tileId, kept] : kept_) {
    kept.capture.reset();
    ids.push_back(tileId);
  }
  for (const std::string& tileId : ids) {
    try {
      co_await capture(tileId);
    } catch (const std::exception& error) {
      debugLog(std::string("[Session] Could not save the state of a tile: ") + error.what());
    }
  }
}

void TileStateKeeper::dispose() {
  disposed_ = true;
  kept_.clear();
}

}  // namespace quill
