#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/permissions/site_permissions.h"
#include "core/permissions/web_notifications.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// Joins the host's permission and notification events to the tiles: requests and
// notifications are matched to their tile's profile, a closed tile's prompt and count go, a
// tile made active has its notifications read.
class PermissionCoordinator {
 public:
  using ProfileLabel = std::function<std::string(std::int64_t profileId)>;

  PermissionCoordinator(EventLoop& loop, FileQueue& files, SaveTracker& saves, WebViewHost& host,
                        TileManager& tiles, DesktopNotifier* notifier, ProfileLabel profileLabel);
  ~PermissionCoordinator();
  PermissionCoordinator(const PermissionCoordinator&) = delete;
  PermissionCoordinator& operator=(const PermissionCoordinator&) = delete;

  // Reads the remembered answers and starts listening; `changed` runs after each change the
  // screens show (a prompt, a count).
  void start(std::function<void()> changed);
  void dispose();

  SitePermissions& permissions() { return permissions_; }
  const WebNotifications& notifications() const { return notifications_; }
  // The user activated a page's notification on the desktop: its tile becomes the active one
  // and the page hears of the click.
  void activateNotification(const std::string& tileId, std::int64_t pageNotificationId);

 private:
  void followTiles();

  WebViewHost& host_;
  TileManager& tiles_;
  ProfileLabel profileLabel_;
  SitePermissions permissions_;
  WebNotifications notifications_;
  std::vector<Subscription> subscriptions_;
  std::optional<Observable::ListenerId> tilesListener_;
  std::optional<Observable::ListenerId> permissionsListener_;
  std::optional<Observable::ListenerId> notificationsListener_;
  std::set<std::string> knownTiles_;
};

}  // namespace quill
