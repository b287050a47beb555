#include "core/page/waiting_dialogs.h"

#include "base/async/run_without_waiting.h"

namespace quill {

WaitingDialogs::WaitingDialogs(WebViewHost& host, TileManager& tiles,
                               std::function<bool()> appDialogOpen)
    : host_(host), tiles_(tiles), appDialogOpen_(std::move(appDialogOpen)) {}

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
  tellActiveTile();
  const std::size_t before = waiting_.size();
  std::erase_if(waiting_, [this](const std::string& tileId) { return !tiles_.findTile(tileId); });
  if (waiting_.size() != before) notifyListeners();
}

void WaitingDialogs::tellActiveTile() {
  const bool inAppDialog = appDialogOpen_ && appDialogOpen_();
  const std::string active = inAppDialog ? "" : tiles_.activeTileId().value_or("");
  if (toldActive_ == active || (active.empty() && !toldActive_ && !inAppDialog)) return;
  toldActive_ = active;
  runWithoutWaiting(host_.setActiveTile(active), "Telling the host which tile is active");
}

}  // namespace quill
