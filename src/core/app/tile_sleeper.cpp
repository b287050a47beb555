/*
 * Moves each tile through four phases: awake, fallingAsleep, asleep, waking and back to awake.
 * Each change of the tile list runs tilesChanged, which notes when a tile left the screen and
 * wakes a sleeping one that is shown. A periodic timer looks for tiles off screen long enough and
 * starts sleep for them. sleep and wake wait for the host, and meanwhile tiles may close or this
 * object may go, so both test the alive flag first and then look the entry up again in kept_.
 */
#include "core/app/tile_sleeper.h"

#include <algorithm>
#include <set>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"

namespace quill {

TileSleeper::TileSleeper(EventLoop& loop, TileManager& tiles, WebViewHost& host,
                         MustStayAwake mustStayAwake)
    : loop_(loop), tiles_(tiles), host_(host), mustStayAwake_(std::move(mustStayAwake)) {
  // The listener hears later changes only, so the direct call below takes in the tiles already
  // open.
  listener_ = tiles_.addListener([this] { tilesChanged(); });
  tilesChanged();
}

TileSleeper::~TileSleeper() {
  dispose();
}

// Can run twice, as the destructor calls it again: resetting listener_ keeps the listener from
// being removed a second time. Tasks on their way hold their own share of the flag and see the new
// value.
void TileSleeper::dispose() {
  *alive_ = false;
  if (listener_) tiles_.removeListener(*listener_);
  listener_.reset();
  checks_.reset();
}

void TileSleeper::setSleepAfter(Milliseconds after) {
  sleepAfter_ = after;
  // Looked at again at the new pace.
  checks_.reset();
  updateChecks();
}

// Only while some tile may fall asleep: a window with one workspace keeps no timer.
void TileSleeper::updateChecks() {
  // A tile the user keeps awake still counts here, so the timer is already running when that wish
  // is withdrawn and setKeptAwake need not call updateChecks.
  const bool anyToCheck =
      *alive_ && sleepAfter_.count() > 0 &&
      std::any_of(kept_.begin(), kept_.end(), [](const auto& entry) {
        return entry.second.phase == Phase::awake && entry.second.offScreenSinceMs;
      });
  if (!anyToCheck) {
    checks_.reset();
  } else if (!checks_) {
    // With a sleep time of 15 minutes the tiles are checked every 30 seconds; with one of 10
    // seconds, every 10 seconds.
    checks_ = loop_.startPeriodicTimer(std::min(kCheckInterval, sleepAfter_),
                                       [this] { checkOffScreenTiles(); });
  }
}

// The tile must already be in the manager's list, because tilesChanged drops every entry whose
// tile it does not find there.
void TileSleeper::addAsleep(const std::string& tileId, std::string sessionState) {
  Kept& kept = kept_[tileId];
  kept.phase = Phase::asleep;
  kept.sessionState = std::move(sessionState);
  // Shown already (it went to the workspace shown meanwhile): it wakes now.
  tilesChanged();
}

bool TileSleeper::isAsleep(const std::string& tileId) const {
  auto it = kept_.find(tileId);
  return it != kept_.end() && it->second.phase == Phase::asleep;
}

// An unknown tile is ignored. Setting it does not wake a tile already asleep; it only keeps due
// from choosing the tile.
void TileSleeper::setKeptAwake(const std::string& tileId, bool keptAwake) {
  if (auto it = kept_.find(tileId); it != kept_.end()) it->second.keptAwake = keptAwake;
}

bool TileSleeper::isKeptAwake(const std::string& tileId) const {
  auto it = kept_.find(tileId);
  return it != kept_.end() && it->second.keptAwake;
}

// An empty string and none differ: a sleeping tile may have an empty state, while none means it is
// in another phase or unknown. A waking tile gives none, since wake has already taken its state.
std::optional<std::string> TileSleeper::sleepingState(const std::string& tileId) const {
  auto it = kept_.find(tileId);
  if (it == kept_.end() || it->second.phase != Phase::asleep) return std::nullopt;
  return it->second.sessionState;
}

void TileSleeper::tilesChanged() {
  std::set<std::string> open;
  const std::vector<TilePtr> shown = tiles_.tiles();
  const std::set<std::string> shownIds = [&] {
    std::set<std::string> ids;
    for (const TilePtr& tile : shown) ids.insert(tile->tileId);
    return ids;
  }();
  for (const TilePtr& tile : tiles_.allTiles()) {
    open.insert(tile->tileId);
    followTile(tile, shownIds.contains(tile->tileId));
  }
  std::erase_if(kept_, [&](const auto& entry) { return !open.contains(entry.first); });
  updateChecks();
}

void TileSleeper::followTile(const TilePtr& tile, bool shown) {
  Kept& kept = kept_[tile->tileId];
  if (!shown) {
    // Set only when the tile leaves the screen. Hidden at 1,000 ms, it keeps that time through a
    // list change at 5,000 ms, so unrelated changes do not put off its sleep.
    if (!kept.offScreenSinceMs) kept.offScreenSinceMs = loop_.nowMs();
    // Hidden again before the host answered: the wake asked for meanwhile is no longer needed.
    kept.wakeWanted = false;
    return;
  }
  kept.offScreenSinceMs.reset();
  if (kept.phase == Phase::asleep) startWake(tile->tileId);
  // The host's answer is still to come, so the wake cannot start yet; sleep reads this flag once
  // it has the state.
  if (kept.phase == Phase::fallingAsleep) kept.wakeWanted = true;
}

// With the default of 900,000 ms, a tile hidden at 100,000 is due from 1,000,000 on.
bool TileSleeper::due(const Kept& kept, std::int64_t nowMs) const {
  return kept.phase == Phase::awake && !kept.keptAwake && kept.offScreenSinceMs &&
         nowMs - *kept.offScreenSinceMs >= sleepAfter_.count();
}

void TileSleeper::checkOffScreenTiles() {
  if (sleepAfter_.count() <= 0) return;
  const std::int64_t now = loop_.nowMs();
  // Gathered first, so that the walk over kept_ has ended before sleep starts changing entries.
  std::vector<std::string> dueTiles;
  for (const auto& [tileId, kept] : kept_)
    if (due(kept, now) && !(mustStayAwake_ && mustStayAwake_(tileId))) dueTiles.push_back(tileId);
  for (const std::string& tileId : dueTiles)
    runWithoutWaiting(sleep(tileId), "Putting a tile to sleep");
  updateChecks();
}

// Takes the id by value, since the task may outlast the caller's string. The phase changes before
// the host is asked, so a later check does not ask for the same tile twice.
Task<void> TileSleeper::sleep(std::string tileId) {
  kept_[tileId].phase = Phase::fallingAsleep;
  const std::shared_ptr<bool> alive = alive_;
  SleepWebViewReply reply;
  try {
    reply = co_await host_.sleepWebView(tileId);
  } catch (...) {
    if (*alive) {
      if (auto it = kept_.find(tileId); it != kept_.end()) it->second.phase = Phase::awake;
    }
    throw;
  }
  // The flag is the local copy: if it is false this object may be gone, and no member may be
  // touched.
  if (!*alive) co_return;
  auto it = kept_.find(tileId);
  // Closed meanwhile: its view, if it slept, is gone with it.
  if (it == kept_.end()) co_return;
  Kept& kept = it->second;
  if (!reply.asleep()) {
    // Asked again a whole sleep time later, not on every check.
    kept.phase = Phase::awake;
    // Only for a tile still off screen; giving a shown tile a time would make it look hidden.
    if (kept.offScreenSinceMs) kept.offScreenSinceMs = loop_.nowMs();
    debugLog("[Sleep] Tile " + tileId + " stays awake: its page still needs it");
    updateChecks();
    co_return;
  }
  kept.phase = Phase::asleep;
  kept.sessionState = std::move(reply.sessionState);
  if (std::exchange(kept.wakeWanted, false)) startWake(tileId);
  updateChecks();
}

void TileSleeper::startWake(const std::string& tileId) {
  kept_[tileId].phase = Phase::waking;
  runWithoutWaiting(wake(tileId), "Waking a sleeping tile");
}

Task<void> TileSleeper::wake(std::string tileId) {
  const TilePtr tile = tiles_.findTile(tileId);
  if (!tile) co_return;
  // Moved out of the entry but held here, so that a failed wake can put it back.
  const std::string state = std::exchange(kept_[tileId].sessionState, {});
  const std::shared_ptr<bool> alive = alive_;
  try {
    // URL, profile and zoom come from the tile as it is now, not as it was when it fell asleep.
    co_await host_.createWebView(tileId, tile->url, tile->profileId, state, tile->zoom);
  } catch (...) {
    // Asleep again: the next showing tries once more, with the same state.
    if (*alive) {
      if (auto it = kept_.find(tileId); it != kept_.end()) {
        it->second.phase = Phase::asleep;
        it->second.sessionState = state;
      }
    }
    throw;
  }
  if (!*alive) co_return;
  if (auto it = kept_.find(tileId); it != kept_.end()) it->second.phase = Phase::awake;
}

}  // namespace quill
