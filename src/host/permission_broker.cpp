/*
 * Carries permission requests and notifications from pages to the app, and the app's decisions
 * back to the engine. A request is named, stored under its tile with a fresh id and sent; an
 * answer must name that id to take effect. Notifications are stored per tile, oldest first, so
 * that a later click or close can be matched to the engine's object. Grants are stored per profile
 * and handed over when the profile's context asks for them, or at once when that context exists.
 * Notification handlers hold a bare pointer to the broker, so they are disconnected before their
 * entry goes.
 */
#include "host/permission_broker.h"

#include <algorithm>

#include "base/async/guarded_callback.h"
#include "base/utils/text.h"

namespace quill {
namespace {

// Owns a GList of security origins for the length of one engine call. Prepending avoids a walk to
// the list's end for each origin and reverses the order: {a, b} becomes b, a. An empty vector
// leaves the list null, which is GLib's empty list.
struct OriginList {
  GList* list = nullptr;
  explicit OriginList(const std::vector<std::string>& origins) {
    for (const std::string& origin : origins)
      list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  ~OriginList() {
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  }
  // A copy would point to the same links and free them a second time.
  OriginList(const OriginList&) = delete;
  OriginList& operator=(const OriginList&) = delete;
};

std::string bounded(const char* text, std::size_t maxBytes) {
  return truncatedUtf8(text ? text : "", maxBytes);
}

std::string viewUri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

}  // namespace

// Tests the request's class in turn; the first match decides. A user media request can ask for two
// things at once: camera with microphone gives both names, while screen capture gives "screen"
// alone. An empty result makes request() refuse.
std::vector<std::string> permissionNamesOf(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {"notifications"};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {"geolocation"};
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return {"screen"};
    std::vector<std::string> names;
    if (webkit_user_media_permission_is_for_video_device(media)) names.emplace_back("camera");
    if (webkit_user_media_permission_is_for_audio_device(media)) names.emplace_back("microphone");
    return names;
  }
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {"clipboardRead"};
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return {"pointerLock"};
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return {"mediaKeys"};
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return {"deviceInfo"};
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
    const char* domain = webkit_website_data_access_permission_request_get_requesting_domain(
        WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request));
    // The app checks the domain's form; a long one is cut so that it fails there.
    return {"storageAccess:" + bounded(domain, 300)};
  }
  return {};
}

PermissionBroker::PermissionBroker(const HostLog& log, Send send, ProfileWebContexts& contexts)
    : log_(log), send_(std::move(send)), contexts_(contexts) {
  // Connected while contextFor() is still making the context, so the handler is in place before a
  // page can cause the signal.
  contexts_.setContextCreated([this](WebKitWebContext* context) {
    contextConnections_.emplace_back(
        context, connectGuarded<"Giving a profile's pages their notification permissions",
                                &initializeNotificationPermissions>(
                     context, "initialize-notification-permissions", this));
  });
}

PermissionBroker::~PermissionBroker() {
  // contexts_ is only borrowed and can outlive the broker, so the callback that captures this is
  // cleared first.
  contexts_.setContextCreated(nullptr);
  // Denied so that no page is left waiting for an answer that can no longer come.
  for (auto& [tileId, pending] : pending_) webkit_permission_request_deny(pending.request.get());
  for (auto& [tileId, shown] : notifications_) {
    for (Shown& entry : shown) g_signal_handlers_disconnect_by_data(entry.notification.get(), this);
  }
}

void PermissionBroker::initializeNotificationPermissions(WebKitWebContext* context, gpointer data) {
  static_cast<PermissionBroker*>(data)->applyGrants(context);
}

// Does nothing for a context of no known profile or for a profile whose grants were never set. A
// profile set with two empty lists still gets the engine call.
void PermissionBroker::applyGrants(WebKitWebContext* context) {
  const std::optional<ProfileId> profileId = contexts_.profileOf(context);
  auto grants = profileId ? grants_.find(*profileId) : grants_.end();
  if (grants == grants_.end()) return;
  OriginList allowed(grants->second.allowed);
  OriginList denied(grants->second.denied);
  webkit_web_context_initialize_notification_permissions(context, allowed.list, denied.list);
}

void PermissionBroker::setNotificationPermissions(ProfileId profileId,
                                                  std::vector<std::string> allowed,
                                                  std::vector<std::string> denied) {
  // Replaces the profile's earlier grants as a whole; nothing is merged. They are kept even
  // without a context, for applyGrants to find once one is made.
  grants_[profileId] = Grants{std::move(allowed), std::move(denied)};
  // Pages started from now on see the new grants; running ones keep theirs.
  if (WebKitWebContext* context = contexts_.existing(profileId)) applyGrants(context);
}

bool PermissionBroker::request(const std::string& tileId, WebKitWebView* view,
                               WebKitPermissionRequest* request) {
  std::vector<std::string> names = permissionNamesOf(request);
  if (names.empty()) {
    log_.write("Permissions: denied a request from %s the app does not answer", tileId.c_str());
    return false;
  }
  if (pending_.count(tileId)) {
    log_.write("Permissions: denied a further request from %s while one waits", tileId.c_str());
    return false;
  }
  // Ids count up across all tiles and are not reused; a refused request takes none.
  const std::int64_t requestId = nextRequestId_++;
  // The added reference keeps the request alive after this call returns. It is stored before the
  // send, so that even an answer given during the send finds it.
  pending_[tileId] = Pending{requestId, GObjectPtr<WebKitPermissionRequest>(
                                            WEBKIT_PERMISSION_REQUEST(g_object_ref(request)))};
  send_(PermissionRequest::kEvent,
        PermissionRequest{tileId, requestId, viewUri(view), std::move(names)}.encode());
  return true;
}

void PermissionBroker::answer(const std::string& tileId, std::int64_t requestId, bool allow) {
  auto it = pending_.find(tileId);
  // The id guards against late answers: if request 4 was withdrawn and request 5 now waits on the
  // same tile, an answer to 4 is dropped and 5 keeps waiting.
  if (it == pending_.end() || it->second.requestId != requestId) return;
  // Taken out of the map before the engine is told, so the tile's slot is already free for
  // whatever the page asks next.
  GObjectPtr<WebKitPermissionRequest> request = std::move(it->second.request);
  pending_.erase(it);
  if (allow) {
    webkit_permission_request_allow(request.get());
  } else {
    webkit_permission_request_deny(request.get());
  }
}

void PermissionBroker::pageChanged(const std::string& tileId) {
  auto it = pending_.find(tileId);
  if (it == pending_.end()) return;
  // Read before the erase destroys the entry; the app needs it to tell which question is
  // withdrawn.
  const std::int64_t requestId = it->second.requestId;
  webkit_permission_request_deny(it->second.request.get());
  pending_.erase(it);
  send_(PermissionWithdrawal::kEvent, PermissionWithdrawal{tileId, requestId}.encode());
}

// Denies a waiting request as pageChanged does, but sends the app no withdrawal. Dropping the
// tile's notifications is silent too.
void PermissionBroker::viewGone(const std::string& tileId) {
  auto it = pending_.find(tileId);
  if (it != pending_.end()) {
    webkit_permission_request_deny(it->second.request.get());
    pending_.erase(it);
  }
  auto shown = notifications_.find(tileId);
  if (shown == notifications_.end()) return;
  // Others may hold the notification longer than this map does; without the disconnect its closing
  // would still call into the broker.
  for (Shown& entry : shown->second)
    g_signal_handlers_disconnect_by_data(entry.notification.get(), this);
  notifications_.erase(shown);
}

bool PermissionBroker::showNotification(const std::string& tileId, WebKitWebView* view,
                                        WebKitNotification* notification) {
  const auto id = static_cast<std::int64_t>(webkit_notification_get_id(notification));
  // Creates the tile's queue on its first notification. The queue stays, even when emptied, until
  // viewGone.
  std::deque<Shown>& shown = notifications_[tileId];
  // With 32 kept, the 33rd pushes out the oldest. From then on the closing of that one is not
  // reported, and a click on it finds nothing.
  if (shown.size() >= kNotificationsPerTile) {
    g_signal_handlers_disconnect_by_data(shown.front().notification.get(), this);
    shown.pop_front();
  }
  connectGuarded<"Reporting a closed notification", &notificationClosed>(notification, "closed",
                                                                         this);
  shown.push_back(
      Shown{id, GObjectPtr<WebKitNotification>(WEBKIT_NOTIFICATION(g_object_ref(notification)))});
  // Title, body and page title are each cut to the limit separately, and a null one goes as empty
  // text.
  send_(WebNotificationEvent::kEvent,
        WebNotificationEvent{
            tileId, id, WebNotificationAction::show, viewUri(view),
            bounded(webkit_notification_get_title(notification), kMaxNotificationTextBytes),
            bounded(webkit_notification_get_body(notification), kMaxNotificationTextBytes),
            bounded(webkit_web_view_get_title(view), kMaxNotificationTextBytes)}
            .encode());
  return true;
}

void PermissionBroker::notificationClosed(WebKitNotification* notification, gpointer data) {
  static_cast<PermissionBroker*>(data)->forgetNotification(notification);
}

// The signal names no tile, so each tile's queue is searched for the object itself.
void PermissionBroker::forgetNotification(WebKitNotification* notification) {
  for (auto& [tileId, shown] : notifications_) {
    auto it = std::find_if(shown.begin(), shown.end(), [&](const Shown& entry) {
      return entry.notification.get() == notification;
    });
    if (it == shown.end()) continue;
    // Id and tile are copied before the erase, which invalidates the iterator. The entry is gone
    // by the time the app hears of the closing.
    const std::int64_t id = it->id;
    const std::string tile = tileId;
    g_signal_handlers_disconnect_by_data(notification, this);
    shown.erase(it);
    WebNotificationEvent closed;
    closed.tileId = tile;
    closed.notificationId = id;
    closed.action = WebNotificationAction::close;
    send_(WebNotificationEvent::kEvent, closed.encode());
    return;
  }
}

void PermissionBroker::notificationClicked(const std::string& tileId, std::int64_t notificationId) {
  auto shown = notifications_.find(tileId);
  if (shown == notifications_.end()) return;
  for (Shown& entry : shown->second) {
    if (entry.id == notificationId) {
      webkit_notification_clicked(entry.notification.get());
      // Leaves the loop at once, because a page may close the notification in response to the
      // click, and that changes this queue.
      return;
    }
  }
}

}  // namespace quill
