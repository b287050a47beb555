#pragma once

#include <cstdint>

#include "base/async/task.h"
#include "core/browser/browser_controller.h"
#include "core/config/app_config.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// Fits the open tiles to a configuration put in force: the tiles of each workspace beyond its
// limit move into new workspaces after it (nothing closes, as at a restore), and tiles of a
// profile it no longer has move to its first profile.
class TileConfigFit {
 public:
  TileConfigFit(TileManager& tiles, BrowserController& controller)
      : tiles_(tiles), controller_(controller) {}

  Task<void> fit(AppConfig config);

 private:
  // The last tiles move first; each workspace's active tile stays.
  void splitToMax(std::int64_t maxTiles);
  Task<void> reassignMissingProfiles(AppConfig config);

  TileManager& tiles_;
  BrowserController& controller_;
};

}  // namespace quill
