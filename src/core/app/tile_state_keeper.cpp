/*
 * Follows the open tiles that are not private and writes each one's session state to a file named
 * by its state key. pageChanged starts a delay, after which startCapture hands the work to the
 * save tracker; capture then asks the host for the state and writes it if it is new. captureAll
 * does the same for every followed tile without the delay. Since tiles can close during any wait,
 * each step looks its entry up again by tile id.
 */
#include "core/app/tile_state_keeper.h"

#include <set>
#include <vector>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "core/config/tile_state_store.h"

namespace quill {

TileStateKeeper::TileStateKeeper(EventLoop& loop, FileQueue& files, SaveTracker& saves,
                                 WebViewHost& host, TileManager& tiles)
    : loop_(loop), files_(files), saves_(saves), host_(host), tiles_(tiles) {}

void TileStateKeeper::startCapture(const std::string& tileId) {
  auto it = kept_.find(tileId);
  if (it == kept_.end()) return;
  // The callback holds the id rather than the entry, so whenever the tracker runs it, it works on
  // what kept_ holds then.
  saves_.start(SavedData::tileStates, tileStatePath(it->second.stateKey),
               [this, tileId] { return capture(tileId); });
}

void TileStateKeeper::removeState(const std::string& stateKey) {
  saves_.forget(tileStatePath(stateKey));
  runWithoutWaiting(removeTileState(files_, stateKey), "Deleting the saved state of a closed tile");
}

void TileStateKeeper::pageChanged(const std::string& tileId) {
  auto it = kept_.find(tileId);
  if (disposed_ || it == kept_.end()) return;
  // A new timer replaces the one before, so the delay counts from the last change: with changes at
  // 0 and 1,000 ms, the capture starts at 2,500 ms.
  it->second.capture = loop_.startTimer(kCaptureDelay, [this, tileId] {
    if (auto found = kept_.find(tileId); found != kept_.end()) found->second.capture.reset();
    startCapture(tileId);
  });
}

void TileStateKeeper::tilesChanged() {
  if (disposed_) return;
  std::set<std::string> open;
  std::set<std::string> openKeys;
  for (const TilePtr& tile : tiles_.allTiles()) {
    // A tile whose profile became private loses the state it had on disk.
    if (isPrivate_ && isPrivate_(tile->profileId)) continue;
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
    if (!openKeys.count(it->second.stateKey)) removeState(it->second.stateKey);
    it = kept_.erase(it);
  }
}

Task<void> TileStateKeeper::capture(std::string tileId) {
  std::string state;
  try {
    state = co_await host_.sessionState(tileId);
  } catch (const std::exception& error) {
    // A failed read ends the capture quietly and leaves the file as it was, whereas a failed write
    // below is passed on to the tracker.
    debugLog(std::string("[Session] Could not capture the state of a tile: ") + error.what());
    co_return;
  }
  // Closed meanwhile: its file is gone and must stay gone.
  auto it = kept_.find(tileId);
  if (disposed_ || it == kept_.end()) co_return;
  // Nothing is written for an empty state, one above the size limit or one equal to the last
  // written.
  if (state.empty() || state.size() > kMaxTileStateBytes || state == it->second.written) co_return;
  // Noted only once it is on disk, so that a retry after a failed write writes it again.
  it->second.written.clear();
  co_await saveTileState(files_, it->second.stateKey, state);
  // Looked up again, because the tile may have closed during the write.
  if (auto written = kept_.find(tileId); written != kept_.end()) written->second.written = state;
}

Task<void> TileStateKeeper::captureAll() {
  // The ids are copied because kept_ may change while a save is awaited; a tile closed by then is
  // skipped. Pending timers are dropped, as this capture takes their place.
  std::vector<std::string> ids;
  for (auto& [tileId, kept] : kept_) {
    kept.capture.reset();
    ids.push_back(tileId);
  }
  for (const std::string& tileId : ids) {
    auto it = kept_.find(tileId);
    if (it == kept_.end()) continue;
    Task<void> saving = saves_.run(SavedData::tileStates, tileStatePath(it->second.stateKey),
                                   [this, tileId] { return capture(tileId); });
    co_await saving;
  }
}

// Clearing the entries also destroys their timers. captureAll must finish before this, since
// afterwards it finds no tiles.
void TileStateKeeper::dispose() {
  disposed_ = true;
  kept_.clear();
}

}  // namespace quill
