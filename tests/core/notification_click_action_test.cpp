#include "core/permissions/notification_click_action.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/permissions/gio_desktop_notifier.h"
#include "log_capture.h"

namespace quill {
namespace {

void click(GActionGroup* actions, const char* tileId, gint64 notificationId) {
  g_action_group_activate_action(actions, GioDesktopNotifier::kActivateAction,
                                 g_variant_new("(sx)", tileId, notificationId));
}

TEST(NotificationClickAction, AClickNamesTheTileAndTheNotificationWhileTheActionLives) {
  const GObjectPtr<GSimpleActionGroup> application(g_simple_action_group_new());
  GActionGroup* actions = G_ACTION_GROUP(application.get());
  std::vector<std::pair<std::string, std::int64_t>> clicks;
  std::optional<NotificationClickAction> action(
      std::in_place, G_ACTION_MAP(application.get()),
      [&](const std::string& tileId, std::int64_t notificationId) {
        clicks.emplace_back(tileId, notificationId);
      });
  click(actions, "tile-3", 42);
  click(actions, "tile-1", -1);
  EXPECT_EQ(clicks,
            (std::vector<std::pair<std::string, std::int64_t>>{{"tile-3", 42}, {"tile-1", -1}}));
  action.reset();
  EXPECT_FALSE(g_action_group_has_action(actions, GioDesktopNotifier::kActivateAction));
}

TEST(NotificationClickAction, AFailureIsLoggedAndStaysInside) {
  const GObjectPtr<GSimpleActionGroup> application(g_simple_action_group_new());
  testing::LogCapture log;
  const NotificationClickAction action(
      G_ACTION_MAP(application.get()),
      [](const std::string&, std::int64_t) { throw std::runtime_error("the tile is gone"); });
  click(G_ACTION_GROUP(application.get()), "tile-9", 1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("Showing the tile of a clicked notification failed"),
            std::string::npos)
      << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("the tile is gone"), std::string::npos) << log.lines()[0];
}

}  // namespace
}  // namespace quill
