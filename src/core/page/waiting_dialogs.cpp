/*
 * Tells the host which tile the user is in and keeps two sets of tile ids, one for page dialogs
 * and one for logins, filled from host events through one handler. A change of the tiles sends the
 * active tile again if it differs from the last one told, and drops closed tiles from both sets.
 */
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
  subscriptions_.push_back(
      host_.dialogWaitingEvents().listen([this](const PageDialogWaiting& change) {
        handle(waiting_, change.tileId, change.waiting);
      }));
  subscriptions_.push_back(host_.loginWaitingEvents().listen([this](const LoginWaiting& change) {
    handle(loginsWaiting_, change.tileId, change.waiting);
  }));
  tilesListener_ = tiles_.addListener([this] { tilesChanged(); });
  // Covers the tiles that were there before the listener was added.
  tilesChanged();
}

void WaitingDialogs::dispose() {
  subscriptions_.clear();
  if (tilesListener_) tiles_.removeListener(*tilesListener_);
  tilesListener_.reset();
}

void WaitingDialogs::handle(std::set<std::string>& waiting, const std::string& tileId,
                            bool nowWaiting) {
  // A late report for a tile that has closed meanwhile.
  if (nowWaiting && !tiles_.findTile(tileId)) return;
  // Both branches tell whether the set really changed, so a repeated report notifies nobody.
  const bool changed = nowWaiting ? waiting.insert(tileId).second : waiting.erase(tileId) > 0;
  if (changed) notifyListeners();
}

void WaitingDialogs::tilesChanged() {
  tellActiveTile();
  const auto closed = [this](const std::string& tileId) { return !tiles_.findTile(tileId); };
  // The sum prunes both sets in any case and leads to a single notification.
  if (std::erase_if(waiting_, closed) + std::erase_if(loginsWaiting_, closed) > 0)
    notifyListeners();
}

void WaitingDialogs::tellActiveTile() {
  const bool inAppDialog = appDialogOpen_ && appDialogOpen_();
  const std::string active = inAppDialog ? "" : tiles_.activeTileId().value_or("");
  // An empty id stands for no tile. With tile "a" active, opening an app dialog sends "" and
  // closing it sends "a" again.
  if (toldActive_ == active || (active.empty() && !toldActive_ && !inAppDialog)) return;
  toldActive_ = active;
  runWithoutWaiting(host_.setActiveTile(active), "Telling the host which tile is active");
}

}  // namespace quill
