/*
 * Turns the app's notifications into GNotifications and sends or withdraws them through the
 * GApplication. Both calls do nothing without a session bus, and the notification's id ties a
 * withdrawal to what was shown.
 */
#include "core/permissions/gio_desktop_notifier.h"

#include <string>

#include "base/utils/debug_log.h"
#include "base/utils/gobject_ptr.h"

namespace quill {

bool GioDesktopNotifier::canNotify() {
  // GIO reaches the notification service over the session bus; without one a notification
  // would fail in GIO's own warnings.
  if (g_application_get_dbus_connection(application_) != nullptr) return true;
  // Logged once per notifier, though the connection is asked for on each call.
  if (!toldNoBus_) debugLog("Notifications: no session bus; web notifications are not shown");
  toldNoBus_ = true;
  return false;
}

void GioDesktopNotifier::show(const DesktopNotification& notification) {
  if (!canNotify()) return;
  GObjectPtr<GNotification> message(g_notification_new(notification.title.c_str()));
  g_notification_set_body(message.get(), notification.body.c_str());
  const std::string action = std::string("app.") + kActivateAction;
  // The format must match the parameter type NotificationClickAction registers. The arguments are
  // variadic, so the id is cast to the exact 64-bit type GLib reads.
  g_notification_set_default_action_and_target(
      message.get(), action.c_str(), "(sx)", notification.tileId.c_str(),
      static_cast<gint64>(notification.pageNotificationId));
  g_application_send_notification(application_, notification.id.c_str(), message.get());
}

void GioDesktopNotifier::withdraw(const std::string& id) {
  if (!canNotify()) return;
  g_application_withdraw_notification(application_, id.c_str());
}

}  // namespace quill
