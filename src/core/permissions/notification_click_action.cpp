/*
 * Registers the action that GioDesktopNotifier names as its notifications' default, and hands the
 * tile id and notification id it carries to the callback. The handler is connected before the
 * action is added, so the action is never in the map without it.
 */
#include "core/permissions/notification_click_action.h"

#include "base/async/guarded_callback.h"
#include "core/permissions/gio_desktop_notifier.h"

namespace quill {

NotificationClickAction::NotificationClickAction(GActionMap* actions, Clicked clicked)
    : actions_(actions),
      clicked_(std::move(clicked)),
      action_(g_simple_action_new(GioDesktopNotifier::kActivateAction, G_VARIANT_TYPE("(sx)"))) {
  g_signal_connect(action_.get(), "activate",
                   G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer self) {
                     // GLib calls this from C code, which an exception must not unwind through.
                     guardCallback("Showing the tile of a clicked notification", [&] {
                       const char* tileId = nullptr;
                       gint64 notificationId = 0;
                       // "&s" borrows the string from the variant without a copy, so tileId is
                       // valid only while the parameter lives.
                       g_variant_get(parameter, "(&sx)", &tileId, &notificationId);
                       static_cast<NotificationClickAction*>(self)->clicked_(tileId,
                                                                             notificationId);
                     });
                   }),
                   this);
  g_action_map_add_action(actions_, G_ACTION(action_.get()));
}

NotificationClickAction::~NotificationClickAction() {
  g_action_map_remove_action(actions_, GioDesktopNotifier::kActivateAction);
  // A reference held elsewhere must not reach this object any more.
  g_signal_handlers_disconnect_by_data(action_.get(), this);
}

}  // namespace quill
