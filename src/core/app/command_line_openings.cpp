/*
 * Queues the requests and drains them with one coroutine at a time, so addresses are opened in the
 * order they were asked for. Until restoreDone() has set its flag, open() only queues; after that
 * it starts a drain itself. Each address goes after the tile active at that moment, which is why
 * one opening must finish before the next begins. dispose() stops the drain before its next
 * address.
 */
#include "core/app/command_line_openings.h"

#include <algorithm>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "base/utils/url_utils.h"

namespace quill {

CommandLineOpenings::CommandLineOpenings(const AppConfig& config, TileManager& tiles,
                                         BrowserController& controller,
                                         RefusedOpeningsNotice& notice)
    : config_(config), tiles_(tiles), controller_(controller), notice_(notice) {}

void CommandLineOpenings::open(const std::vector<std::string>& urls,
                               std::optional<std::int64_t> profileId) {
  if (urls.empty()) return;
  queue_.push_back({urls, profileId});
  if (restoreDone_) runWithoutWaiting(openQueued(), "Opening the addresses from the command line");
}

Task<void> CommandLineOpenings::restoreDone() {
  restoreDone_ = true;
  co_await openQueued();
}

Task<void> CommandLineOpenings::openQueued() {
  // The drain already running finds the new request when it tests the queue again; a second one
  // would mix the addresses of two requests.
  if (opening_) co_return;
  opening_ = true;
  // Clears the flag on every way out, an exception included; left set, it would make later calls
  // return with their requests still queued.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{opening_};
  while (!disposed_ && !queue_.empty()) {
    Request request = std::move(queue_.front());
    queue_.pop_front();
    const std::size_t opened = placesFor(request.urls.size());
    if (opened < request.urls.size()) {
      const std::size_t refused = request.urls.size() - opened;
      debugLog("Command line: refused " + std::to_string(refused) + " of " +
               std::to_string(request.urls.size()) + " addresses: no free place for them");
      notice_.show(refused);
    }
    for (std::size_t i = 0; i < opened && !disposed_; ++i)
      co_await openOne(std::move(request.urls[i]), request.profileId);
  }
}

std::size_t CommandLineOpenings::placesFor(std::size_t wanted) const {
  // Signed, because there may be more tiles than the maximum: 8 tiles with a maximum of 6 give -2,
  // raised to 1. With a maximum of 10 and 7 tiles, 5 wanted addresses become 3.
  const std::int64_t free = tiles_.maxTiles() - static_cast<std::int64_t>(tiles_.count());
  return std::min(wanted, static_cast<std::size_t>(std::max<std::int64_t>(free, 1)));
}

Task<void> CommandLineOpenings::openOne(std::string url, std::optional<std::int64_t> profileId) {
  const TilePtr active = tiles_.activeTile();
  const std::int64_t profile =
      profileId.value_or(active ? active->profileId : config_.defaultProfile().id);
  debugLog("Command line: opening " + redactUrlPassword(url) + " in profile " +
           std::to_string(profile));
  // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
  std::string sourceTileId = active ? active->tileId : std::string();
  // A failure is logged and ends here, so the addresses after this one still get their turn.
  try {
    co_await controller_.openTileAfter(std::move(sourceTileId), profile, std::move(url));
  } catch (const std::exception& error) {
    debugLog(std::string("Command line: opening a tile failed: ") + error.what());
  }
}

}  // namespace quill
