/*
 * Wires the host's permission and notification events to SitePermissions and WebNotifications, and
 * supplies both with facts about tiles. Requests, withdrawals and notification events go straight
 * through, while tile changes are compared with the last known set to find closed tiles. start()
 * connects everything and dispose() takes it apart.
 */
#include "core/permissions/permission_coordinator.h"

#include "base/async/run_without_waiting.h"

namespace quill {

// The lambdas look the tile up when they are called, so they give its profile at that moment. For
// a closed tile they give nothing, which makes SitePermissions deny the request. notifications_ is
// built with permissions_ and so has to be declared after it.
PermissionCoordinator::PermissionCoordinator(EventLoop& loop, FileQueue& files, SaveTracker& saves,
                                             WebViewHost& host, TileManager& tiles,
                                             DesktopNotifier* notifier, ProfileLabel profileLabel)
    : host_(host),
      tiles_(tiles),
      profileLabel_(std::move(profileLabel)),
      permissions_(loop, files, saves, host,
                   [this](const std::string& tileId) -> std::optional<std::int64_t> {
                     const TilePtr tile = tiles_.findTile(tileId);
                     if (!tile) return std::nullopt;
                     return tile->profileId;
                   }),
      notifications_(
          loop, permissions_, notifier,
          [this](const std::string& tileId) -> std::optional<WebNotifications::TileFacts> {
            const TilePtr tile = tiles_.findTile(tileId);
            if (!tile) return std::nullopt;
            return WebNotifications::TileFacts{tile->profileId, profileLabel_(tile->profileId),
                                               tiles_.activeTileId() == tileId};
          }) {}

PermissionCoordinator::~PermissionCoordinator() {
  dispose();
}

void PermissionCoordinator::start(std::function<void()> changed) {
  // Loaded before the subscriptions, so that the first request already meets the remembered
  // answers.
  permissions_.load();
  subscriptions_.push_back(host_.permissionRequests().listen(
      [this](const PermissionRequest& request) { permissions_.handleRequest(request); }));
  subscriptions_.push_back(
      host_.permissionWithdrawals().listen([this](const PermissionWithdrawal& withdrawal) {
        permissions_.handleWithdrawal(withdrawal);
      }));
  subscriptions_.push_back(host_.webNotificationEvents().listen(
      [this](const WebNotificationEvent& event) { notifications_.handleEvent(event); }));
  tilesListener_ = tiles_.addListener([this] { followTiles(); });
  permissionsListener_ = permissions_.addListener(changed);
  notificationsListener_ = notifications_.addListener(changed);
  // Records the tiles already open; without it, one that closes in the very first change would not
  // be noticed.
  followTiles();
}

// May run more than once, as the destructor calls it again: each listener id is reset after its
// removal.
void PermissionCoordinator::dispose() {
  subscriptions_.clear();
  if (tilesListener_) tiles_.removeListener(*tilesListener_);
  if (permissionsListener_) permissions_.removeListener(*permissionsListener_);
  if (notificationsListener_) notifications_.removeListener(*notificationsListener_);
  tilesListener_.reset();
  permissionsListener_.reset();
  notificationsListener_.reset();
  permissions_.dispose();
}

void PermissionCoordinator::followTiles() {
  std::set<std::string> open;
  for (const TilePtr& tile : tiles_.allTiles()) open.insert(tile->tileId);
  // With a and b known and b and c open, only a is reported closed; b and c are then the known
  // tiles.
  for (const std::string& tileId : knownTiles_) {
    if (open.count(tileId)) continue;
    permissions_.tileClosed(tileId);
    notifications_.tileClosed(tileId);
  }
  knownTiles_ = std::move(open);
  // Runs at each tile change, not only when the active tile switches.
  if (const auto active = tiles_.activeTileId()) notifications_.tileActivated(*active);
}

void PermissionCoordinator::activateNotification(const std::string& tileId,
                                                 std::int64_t pageNotificationId) {
  // A notification can stay on the desktop longer than its tile; a click on it then does nothing.
  if (!tiles_.findTile(tileId)) return;
  tiles_.switchToTile(tileId);
  // The page may have gone meanwhile; the tile is active either way.
  runWithoutWaiting(host_.notificationClicked(tileId, pageNotificationId),
                    "Telling the page its notification was clicked");
}

}  // namespace quill
