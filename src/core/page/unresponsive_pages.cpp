#include "core/page/unresponsive_pages.h"

#include <set>

#include "core/async/run_without_waiting.h"

namespace quill {

UnresponsivePages::UnresponsivePages(WebViewHost& host, TileManager& tiles)
    : host_(host), tiles_(tiles) {}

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
  if (tilesListener_) tiles_.removeListener(*tilesListener_);
  tilesListener_.reset();
}

bool UnresponsivePages::noticeShown(const std::string& tileId) const {
  auto it = unresponsive_.find(tileId);
  return it != unresponsive_.end() && !it->second;
}

void UnresponsivePages::wait(const std::string& tileId) {
  auto it = unresponsive_.find(tileId);
  if (it == unresponsive_.end() || it->second) return;
  it->second = true;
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
  const bool shownBefore = noticeShown(change.tileId);
  if (change.responsive)
    unresponsive_.erase(change.tileId);
  else
    unresponsive_.emplace(change.tileId, false);
  if (noticeShown(change.tileId) != shownBefore) notifyListeners();
}

void UnresponsivePages::forgetClosedTiles() {
  std::set<std::string> open;
  for (const TilePtr& tile : tiles_.tiles()) open.insert(tile->tileId);
  std::erase_if(unresponsive_, [&](const auto& entry) { return !open.count(entry.first); });
}

}  // namespace quill
