#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/channel/profile_id.h"
#include "base/channel/value.h"
#include "base/channel/webview_events.h"
#include "base/utils/gobject_ptr.h"
#include "host/host_log.h"
#include "host/profile_web_contexts.h"
#include "host/signal_connection.h"

namespace quill {

// The engine's side of site permissions and page notifications. A profile's notification grants
// go to its web context before its pages start. A request waits for the app's answer
// (at most one per tile; further ones are denied at once); notifications go to the app, which
// decides whether they reach the desktop.
class PermissionBroker {
 public:
  using Send = std::function<void(const char* method, Value arguments)>;
  // Notifications a tile keeps for clicks and closing; older ones are forgotten.
  static constexpr std::size_t kNotificationsPerTile = 32;
  // What a page's notification may carry to the app.
  static constexpr std::size_t kMaxNotificationTextBytes = 4096;

  PermissionBroker(const HostLog& log, Send send, ProfileWebContexts& contexts);
  ~PermissionBroker();
  PermissionBroker(const PermissionBroker&) = delete;
  PermissionBroker& operator=(const PermissionBroker&) = delete;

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
  // The tile's page waits for the app's answer.
  bool hasPendingRequest(const std::string& tileId) const { return pending_.contains(tileId); }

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
  ProfileWebContexts& contexts_;
  std::vector<SignalConnection> contextConnections_;
  std::map<ProfileId, Grants> grants_;
  std::map<std::string, Pending> pending_;
  std::map<std::string, std::deque<Shown>> notifications_;
  std::int64_t nextRequestId_ = 1;
};

// The permission names a request asks for (empty: not one the app answers).
std::vector<std::string> permissionNamesOf(WebKitPermissionRequest* request);

}  // namespace quill
