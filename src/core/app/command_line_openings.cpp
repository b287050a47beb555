#include "core/app/command_line_openings.h"

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "base/utils/url_utils.h"

namespace quill {

CommandLineOpenings::CommandLineOpenings(const AppConfig& config, TileManager& tiles,
                                         BrowserController& controller)
    : config_(config), tiles_(tiles), controller_(controller) {}

void CommandLineOpenings::open(const std::vector<std::string>& urls,
                               std::optional<std::int64_t> profileId) {
  for (const std::string& url : urls) queue_.push_back({url, profileId});
  if (restoreDone_) runWithoutWaiting(openQueued(), "Opening the addresses from the command line");
}

Task<void> CommandLineOpenings::restoreDone() {
  restoreDone_ = true;
  co_await openQueued();
}

Task<void> CommandLineOpenings::openQueued() {
  if (opening_) co_return;
  opening_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{opening_};
  while (!disposed_ && !queue_.empty()) {
    Opening opening = std::move(queue_.front());
    queue_.pop_front();
    const TilePtr active = tiles_.activeTile();
    const std::int64_t profileId =
        opening.profileId.value_or(active ? active->profileId : config_.defaultProfile().id);
    debugLog("Command line: opening " + redactUrlPassword(opening.url) + " in profile " +
             std::to_string(profileId));
    // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
    std::string sourceTileId = active ? active->tileId : std::string();
    try {
      co_await controller_.openTileAfter(std::move(sourceTileId), profileId,
                                         std::move(opening.url));
    } catch (const std::exception& error) {
      debugLog(std::string("Command line: opening a tile failed: ") + error.what());
    }
  }
}

}  // namespace quill
