#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/channel/profile_id.h"
#include "core/channel/value.h"
#include "core/utils/gobject_ptr.h"
#include "host/host_log.h"
#include "host/web_process_memory_limit.h"

namespace quill {

// The engine's side of site permissions and page notifications. Each profile's pages run in a
// web context of their own, so that a profile's notification grants, handed to the engine
// before its pages start, reach that profile's pages only. A request waits for the app's answer
// (at most one per tile; further ones are denied at once); notifications go to the app, which
// decides whether they reach the desktop.
class PermissionBroker {
 public:
  using Send = std::function<void(const char* method, Value arguments)>;
  // Notifications a tile keeps for clicks and closing; older ones are forgotten.
  static constexpr std::size_t kNotificationsPerTile = 32;
  // What a page's notification may carry to the app.
  static constexpr std::size_t kMaxNotificationTextBytes = 4096;

  // The profiles' contexts are made with `memoryLimit` as it is when each is first asked for.
  PermissionBroker(const HostLog& log, Send send, const WebProcessMemoryLimit& memoryLimit);
  ~PermissionBroker();
  PermissionBroker(const PermissionBroker&) = delete;
  PermissionBroker& operator=(const PermissionBroker&) = delete;

  WebKitWebContext* contextFor(ProfileId profileId);
  void setNotificationPermissions(ProfileId profileId, std::vector<std::string> allowed,
                                  std::vector<std::string> denied);

  // Takes the request (true) or leaves it to the engine, which denies it (false).
  bool request(const std::string& tileId, WebKitWebView* view, WebKitPermissionRequest* request);
  void answer(const std::string& tileId, std::int64_t requestId, bool allow);
  bool showNotification(const std::string& tileId, WebKitWebView* view,
                        WebKitNotification* notification);
  void notificationClicked(const std::string& tileId, std::int64_t notificationId);
  // The tile's page was replaced: what it asked for is denied and withdrawn.
  void pageChanged(const std::string& tileId);
  // The tile's view goes.
  void viewGone(const std::string& tileId);

 private:
  struct Pending {
    std::int64_t requestId = 0;
    GObjectPtr<WebKitPermissionRequest> request;
  };
  struct Shown {
    std::int64_t id = 0;
    GObjectPtr<WebKitNotification> notification;
  };
  struct Grants {
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
  };
  static void initializeNotificationPermissions(WebKitWebContext* context, gpointer data);
  static void notificationClosed(WebKitNotification* notification, gpointer data);
  void applyGrants(WebKitWebContext* context);
  void forgetNotification(WebKitNotification* notification);

  const HostLog& log_;
  Send send_;
  const WebProcessMemoryLimit& memoryLimit_;
  std::map<ProfileId, GObjectPtr<WebKitWebContext>> contexts_;
  std::map<ProfileId, Grants> grants_;
  std::map<std::string, Pending> pending_;
  std::map<std::string, std::deque<Shown>> notifications_;
  std::int64_t nextRequestId_ = 1;
};

// The permission names a request asks for (empty: not one the app answers).
std::vector<std::string> permissionNamesOf(WebKitPermissionRequest* request);

}  // namespace quill
