#include "core/page/waiting_dialogs.h"

#include "base/async/run_without_waiting.h"

namespace quill {

WaitingDialogs::WaitingDialogs(WebViewHost& host, TileManager& tiles)
    : host_(host), tiles_(tiles) {}

WaitingDialogs::~WaitingDialogs() {
  dispose();
}

void WaitingDialogs::start() {
  subscriptions_.push_back(host_.dialogWaitingEvents().listen(
      [this](const PageDialogWaiting& change) { handle(change); }));
  tilesListener_ = tiles_.addListener([this] { tilesChanged(); });
  tilesChanged();
}

void WaitingDialogs::dispose() {
  subscriptions_.clear();
  if (tilesListener_) tiles_.removeListener(*tilesListener_);
  tilesListener_.reset();
}

void WaitingDialogs::handle(const PageDialogWaiting& change) {
  // A late report for a tile that has closed meanwhile.
  if (change.waiting && !tiles_.findTile(change.tileId)) return;
  const bool changed =
      change.waiting ? waiting_.insert(change.tileId).second : waiting_.erase(change.tileId) > 0;
  if (changed) notifyListeners();
}

void WaitingDialogs::tilesChanged() {
  const std::string active = tiles_.activeTileId().value_or("");
  if (toldActive_ != active && !(active.empty() && !toldActive_)) {
    toldActive_ = active;
    runWithoutWaiting(host_.setActiveTile(active), "Telling the host which tile is active");
  }
  const std::size_t before = waiting_.size();
  std::erase_if(waiting_, [this](const std::string& tileId) { return !tiles_.findTile(tileId); });
  if (waiting_.size() != before) notifyListeners();
}

}  // namespace quill
