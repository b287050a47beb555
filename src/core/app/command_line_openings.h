#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/async/task.h"
#include "core/browser/browser_controller.h"
#include "core/config/app_config.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// The addresses given on the command line, opened one after another once the session's restore
// is done, each after the tile the one before made active.
class CommandLineOpenings {
 public:
  CommandLineOpenings(const AppConfig& config, TileManager& tiles, BrowserController& controller);
  CommandLineOpenings(const CommandLineOpenings&) = delete;
  CommandLineOpenings& operator=(const CommandLineOpenings&) = delete;

  // Each URL opens as a tile after the active one, in the profile given or else the active
  // tile's, and becomes the active tile. URLs of the launch itself wait for the session's restore.
  void open(const std::vector<std::string>& urls, std::optional<std::int64_t> profileId);
  // Opens what waited for the restore, and from now on each request at once.
  Task<void> restoreDone();
  void dispose() { disposed_ = true; }

 private:
  Task<void> openQueued();

  struct Opening {
    std::string url;
    std::optional<std::int64_t> profileId;
  };
  const AppConfig& config_;
  TileManager& tiles_;
  BrowserController& controller_;
  std::deque<Opening> queue_;
  bool restoreDone_ = false;
  bool opening_ = false;
  bool disposed_ = false;
};

}  // namespace quill
