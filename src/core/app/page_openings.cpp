#include "core/app/page_openings.h"

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "base/utils/url_utils.h"
#include "core/config/profile_display.h"

namespace quill {

PageOpenings::PageOpenings(const AppConfig& config, TileManager& tiles,
                           BrowserController& controller, NotificationManager& notifications)
    : config_(config), tiles_(tiles), controller_(controller), notifications_(notifications) {}

void PageOpenings::handleNewTileRequest(const NewTileRequest& request) {
  if (request.sourceTileId.empty() || request.url.empty()) return;
  if (!isOpenableByPage(request.url)) {
    debugLog("New tile refused: a page may open only http, https and about:blank (tile " +
             request.sourceTileId + ")");
    return;
  }
  // One at a time: a page calling window.open in a loop must not evict the user's tiles one
  // after another, nor have openings overlap.
  if (pageOpeningInFlight_) {
    debugLog("New tile refused: another new tile is still opening (tile " + request.sourceTileId +
             ")");
    return;
  }
  std::optional<std::int64_t> profile;
  if (const TilePtr source = tiles_.findTile(request.sourceTileId)) profile = source->profileId;
  // The user chose another profile for the link; one that is no longer configured is not used.
  if (request.profileId && findProfile(config_.profiles, request.profileId->number()))
    profile = request.profileId->number();
  runWithoutWaiting(
      openTileForPage(request.sourceTileId, profile, request.url, !request.background),
      "Opening a tile for a page");
}

Task<void> PageOpenings::openTileForPage(std::string sourceTileId,
                                         std::optional<std::int64_t> profileId, std::string url,
                                         bool activate) {
  pageOpeningInFlight_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{pageOpeningInFlight_};
  co_await controller_.openTileAfter(std::move(sourceTileId), profileId, std::move(url), activate);
}

Task<void> PageOpenings::reopenClosedTile() {
  std::optional<ClosedTile> closed = closedTiles_.popLast();
  if (!closed) co_return;
  // Its profile, as far as it still exists.
  if (!findProfile(config_.profiles, closed->profileId))
    closed->profileId = config_.defaultProfile().id;
  debugLog("Reopening a closed tile at position " + std::to_string(closed->index + 1));
  co_await controller_.reopenTile(std::move(*closed));
}

void PageOpenings::tileEvicted(const EvictedTileInfo& evicted, std::int64_t index,
                               const std::string& newTileId) {
  notifications_.showEvictionNotification({evicted, index, newTileId});
}

Task<void> PageOpenings::handleUndoEviction(EvictionState state) {
  // It comes back here; reopening it as well would show it twice.
  closedTiles_.remove(state.evicted.tileId);
  try {
    co_await controller_.undoEviction(std::move(state));
  } catch (const std::exception& error) {
    debugLog(std::string("Failed to undo eviction: ") + error.what());
  }
}

}  // namespace quill
