#pragma once

#include <cstdint>
#include <string>

namespace quill {

// One notification for the desktop, already bounded. Activating it names `tileId` and
// `pageNotificationId` back to the app.
struct DesktopNotification {
  std::string id;
  std::string title;
  std::string body;
  std::string tileId;
  std::int64_t pageNotificationId = 0;
};

// The desktop's notification service, as the app sees it.
class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  virtual void show(const DesktopNotification& notification) = 0;
  virtual void withdraw(const std::string& id) = 0;
};

}  // namespace quill
