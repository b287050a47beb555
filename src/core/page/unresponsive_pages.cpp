/*
 * Keeps one map from tile id to an optional wait timer. A tile without an entry answers, an entry
 * without a timer shows the notice, and an entry with a timer means the user chose to wait. Host
 * reports add and remove entries, while wait() sets the timer and its callback clears it again.
 * Nothing is tracked until start() has subscribed.
 */
#include "core/page/unresponsive_pages.h"

#include <set>

#include "base/async/run_without_waiting.h"

namespace quill {

UnresponsivePages::UnresponsivePages(EventLoop& loop, WebViewHost& host, TileManager& tiles)
    : loop_(loop), host_(host), tiles_(tiles) {}

UnresponsivePages::~UnresponsivePages() {
  dispose();
}

void UnresponsivePages::start() {
  subscriptions_.push_back(host_.responsivenessEvents().listen(
      [this](const PageResponsiveness& change) { handle(change); }));
  tilesListener_ = tiles_.addListener([this] { forgetClosedTiles(); });
}

void UnresponsivePages::dispose() {
  subscriptions_.clear();
  unresponsive_.clear();
  if (tilesListener_) tiles_.removeListener(*tilesListener_);
  tilesListener_.reset();
}

bool UnresponsivePages::noticeShown(const std::string& tileId) const {
  auto it = unresponsive_.find(tileId);
  return it != unresponsive_.end() && !it->second;
}

void UnresponsivePages::wait(const std::string& tileId) {
  auto it = unresponsive_.find(tileId);
  // Waiting again while a wait runs changes nothing, so the first timer keeps its end.
  if (it == unresponsive_.end() || it->second) return;
  // A page still hung after a while is told again: the user may have given up on it.
  it->second = loop_.startTimer(kWaitLasts, [this, tileId] {
    // Looked up again by id, since the page may have answered or the tile closed since the timer
    // was set.
    auto waited = unresponsive_.find(tileId);
    if (waited == unresponsive_.end()) return;
    waited->second.reset();
    notifyListeners();
  });
  notifyListeners();
}

void UnresponsivePages::stop(const std::string& tileId) {
  if (!unresponsive_.erase(tileId)) return;
  notifyListeners();
  runWithoutWaiting(host_.stopPage(tileId), "Stopping the page that is not responding");
}

void UnresponsivePages::handle(const PageResponsiveness& change) {
  // A late report for a tile that has closed meanwhile.
  if (!tiles_.findTile(change.tileId)) return;
  // emplace leaves an existing entry alone, so a repeated report during a wait keeps its timer. If
  // the page answers during a wait, the notice was hidden before and after, and listeners hear
  // nothing.
  const bool shownBefore = noticeShown(change.tileId);
  if (change.responsive)
    unresponsive_.erase(change.tileId);
  else
    unresponsive_.emplace(change.tileId, nullptr);
  if (noticeShown(change.tileId) != shownBefore) notifyListeners();
}

void UnresponsivePages::forgetClosedTiles() {
  std::set<std::string> open;
  for (const TilePtr& tile : tiles_.allTiles()) open.insert(tile->tileId);
  std::erase_if(unresponsive_, [&](const auto& entry) { return !open.count(entry.first); });
}

}  // namespace quill
