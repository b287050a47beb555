#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/async/task.h"
#include "core/browser/browser_controller.h"
#include "core/config/app_config.h"
#include "core/notifications/refused_openings_notice.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// The addresses given on the command line, opened one after another once the session's restore
// is done, each after the tile the one before made active. Another program may hand over any
// number at once, so a request opens only as many as there are free places (one at least, as
// a link opened from another program always did): the user's tiles are not replaced by them.
class CommandLineOpenings {
 public:
  CommandLineOpenings(const AppConfig& config, TileManager& tiles, BrowserController& controller,
                      RefusedOpeningsNotice& notice);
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
  Task<void> openOne(std::string url, std::optional<std::int64_t> profileId);
  // How many of `wanted` addresses one request may open now.
  std::size_t placesFor(std::size_t wanted) const;

  struct Request {
    std::vector<std::string> urls;
    std::optional<std::int64_t> profileId;
  };
  const AppConfig& config_;
  TileManager& tiles_;
  BrowserController& controller_;
  RefusedOpeningsNotice& notice_;
  std::deque<Request> queue_;
  bool restoreDone_ = false;
  bool opening_ = false;
  bool disposed_ = false;
};

}  // namespace quill
