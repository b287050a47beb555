#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/async/event_loop.h"
#include "base/utils/observable.h"
#include "base/utils/rate_window.h"
#include "core/permissions/desktop_notifier.h"
#include "core/permissions/site_permissions.h"

namespace quill {

// Pages' notifications on their way to the desktop: only from sites the tile's profile allowed,
// bounded in size and rate per tile, titled with the page's title and the profile's label.
// Counts what each tile showed while it was not the active one.
class WebNotifications : public Observable {
 public:
  static constexpr std::size_t kMaxTitleCodePoints = 120;
  static constexpr std::size_t kMaxBodyCodePoints = 400;
  static constexpr std::size_t kNotificationsPerWindow = 5;
  static constexpr std::int64_t kNotificationWindowUs = 10'000'000;

  struct TileFacts {
    std::int64_t profileId = 0;
    std::string profileLabel;
    bool active = false;
  };
  using TileLookup = std::function<std::optional<TileFacts>(const std::string& tileId)>;

  WebNotifications(EventLoop& loop, const SitePermissions& permissions, DesktopNotifier* notifier,
                   TileLookup lookup);

  // A "webNotification" event from the host.
  void handleEvent(const WebNotificationEvent& event);
  // The tile became the active one: its notifications count as read.
  void tileActivated(const std::string& tileId);
  void tileClosed(const std::string& tileId);
  std::int64_t unread(const std::string& tileId) const;

  // The desktop id of a page's notification.
  static std::string desktopId(const std::string& tileId, std::int64_t pageNotificationId);

 private:
  void show(const std::string& tileId, const WebNotificationEvent& event);

  EventLoop& loop_;
  const SitePermissions& permissions_;
  DesktopNotifier* notifier_;
  TileLookup lookup_;
  std::map<std::string, std::int64_t> unread_;
  std::map<std::string, RateWindow> rates_;
};

}  // namespace quill
