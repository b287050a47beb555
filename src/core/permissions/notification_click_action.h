#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/utils/gobject_ptr.h"

namespace quill {

// The application action a click on a page's desktop notification activates (see
// GioDesktopNotifier), for as long as the object lives.
class NotificationClickAction {
 public:
  using Clicked = std::function<void(const std::string& tileId, std::int64_t notificationId)>;

  // `actions` (the application) outlives this object.
  NotificationClickAction(GActionMap* actions, Clicked clicked);
  ~NotificationClickAction();
  NotificationClickAction(const NotificationClickAction&) = delete;
  NotificationClickAction& operator=(const NotificationClickAction&) = delete;

 private:
  GActionMap* actions_;
  Clicked clicked_;
  GObjectPtr<GSimpleAction> action_;
};

}  // namespace quill
