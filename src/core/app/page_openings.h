#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/async/task.h"
#include "core/browser/browser_controller.h"
#include "core/config/app_config.h"
#include "core/notifications/notification_manager.h"
#include "core/tiles/closed_tiles.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// Tiles that open other than by the user's new-tile key: for a page (its links and
// window.open, one at a time), again after closing, and back after an eviction.
class PageOpenings {
 public:
  PageOpenings(const AppConfig& config, TileManager& tiles, BrowserController& controller,
               NotificationManager& notifications);
  PageOpenings(const PageOpenings&) = delete;
  PageOpenings& operator=(const PageOpenings&) = delete;

  void handleNewTileRequest(const NewTileRequest& request);

  // Remembered for reopening.
  void tileClosed(ClosedTile closed) { closedTiles_.push(std::move(closed)); }
  // Opens the tile closed last in this run again; nothing when none is left.
  Task<void> reopenClosedTile();
  const ClosedTiles& closedTiles() const { return closedTiles_; }
  void forgetClosedTiles() { closedTiles_.clear(); }

  void tileEvicted(const EvictedTileInfo& evicted, std::int64_t index,
                   const std::string& newTileId);
  Task<void> handleUndoEviction(EvictionState state);

 private:
  Task<void> openTileForPage(std::string sourceTileId, std::optional<std::int64_t> profileId,
                             std::string url, bool activate);

  const AppConfig& config_;
  TileManager& tiles_;
  BrowserController& controller_;
  NotificationManager& notifications_;
  bool pageOpeningInFlight_ = false;
  ClosedTiles closedTiles_;
};

}  // namespace quill
