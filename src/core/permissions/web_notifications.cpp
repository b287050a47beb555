/*
 * Turns pages' notification events into desktop notifications or withdrawals. A show event passes
 * the tile lookup, the permission check and the tile's rate window in that order; one refused on
 * the way is neither shown nor counted. What passes is cut to bounded text and, when its tile is
 * not active, adds to an unread count that lasts until the tile is activated or closed.
 */
#include "core/permissions/web_notifications.h"

#include "base/utils/debug_log.h"
#include "base/utils/text.h"
#include "core/permissions/site_permission.h"

namespace quill {
namespace {

std::string joinedLines(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + "\n" + second;
}

// One line of the page's text: breaks become spaces; no control characters or direction
// overrides.
std::string oneLine(std::string text, std::size_t maxCodePoints) {
  // Cut first: a page's megabyte of text is not walked twice.
  text = truncatedUtf8(text, maxCodePoints * 4);
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  // The cut above leaves four bytes per code point, the most UTF-8 needs, so this limit decides
  // what is kept: for 120 code points up to 480 bytes get here.
  return displayableText(text, maxCodePoints);
}

}  // namespace

WebNotifications::WebNotifications(EventLoop& loop, const SitePermissions& permissions,
                                   DesktopNotifier* notifier, TileLookup lookup)
    : loop_(loop), permissions_(permissions), notifier_(notifier), lookup_(std::move(lookup)) {}

std::string WebNotifications::desktopId(const std::string& tileId,
                                        std::int64_t pageNotificationId) {
  // Showing and closing build the same id, so a close finds what was shown. The tile id keeps
  // equal numbers of two tiles apart: tile "a" and number 7 give "web-a-7".
  return "web-" + tileId + "-" + std::to_string(pageNotificationId);
}

void WebNotifications::handleEvent(const WebNotificationEvent& event) {
  const std::string& tileId = event.tileId;
  if (tileId.empty()) return;
  switch (event.action) {
    case WebNotificationAction::close:
      if (notifier_) notifier_->withdraw(desktopId(tileId, event.notificationId));
      break;
    case WebNotificationAction::show:
      show(tileId, event);
      break;
  }
}

void WebNotifications::show(const std::string& tileId, const WebNotificationEvent& event) {
  const std::optional<TileFacts> tile = lookup_(tileId);
  const std::optional<std::string> origin = permissionOriginOf(event.url);
  if (!tile || !origin || !permissions_.allows(tile->profileId, *origin, "notifications")) {
    debugLog("Notifications: not shown for tile " + tileId + ": its site is not allowed");
    return;
  }
  // An existing window is left as it is, so a tile's earlier notifications still count against it.
  auto rate = rates_.try_emplace(tileId, kNotificationsPerWindow, kNotificationWindowUs).first;
  const RateWindow::Verdict verdict = rate->second.admit(loop_.nowUs());
  if (verdict != RateWindow::Verdict::admitted) {
    // Only the first refusal is logged, so a page that floods notifications does not flood the log
    // too.
    if (verdict == RateWindow::Verdict::firstRefusal)
      debugLog("Notifications: dropping notifications from tile " + tileId + ": over " +
               std::to_string(kNotificationsPerWindow) + " in " +
               std::to_string(kNotificationWindowUs / 1'000'000) + " s");
    return;
  }
  const std::string& pageTitle = event.pageTitle;
  const std::string titleStart = pageTitle.empty() ? *origin : pageTitle;
  DesktopNotification notification;
  notification.id = desktopId(tileId, event.notificationId);
  // The page title is cut by itself first, so a long one cannot push out the profile label: 120
  // code points of title and 3 of separator leave 37 of the 160 for the label.
  notification.title =
      oneLine(oneLine(titleStart, kMaxTitleCodePoints) + " · " + tile->profileLabel,
              kMaxTitleCodePoints + 40);
  notification.body = joinedLines(oneLine(event.title, kMaxTitleCodePoints),
                                  oneLine(event.body, kMaxBodyCodePoints));
  notification.tileId = tileId;
  notification.pageNotificationId = event.notificationId;
  if (notifier_) notifier_->show(notification);
  // Counted even without a notifier, since the count belongs to the tile and not to the desktop.
  if (!tile->active) {
    ++unread_[tileId];
    notifyListeners();
  }
}

void WebNotifications::tileActivated(const std::string& tileId) {
  if (unread_.erase(tileId)) notifyListeners();
}

void WebNotifications::tileClosed(const std::string& tileId) {
  rates_.erase(tileId);
  if (unread_.erase(tileId)) notifyListeners();
}

std::int64_t WebNotifications::unread(const std::string& tileId) const {
  auto it = unread_.find(tileId);
  return it == unread_.end() ? 0 : it->second;
}

}  // namespace quill
