/*
 * Runs the screen against a test host and checks both directions: events sent by the host must
 * show up in a tile, and a click on a widget must come back as a recorded host call or a changed
 * setting. The prompt and badge tests first open two tiles, then send an event, wait with until()
 * for the widgets to follow, and only then look at the result. The settings tests need no tiles.
 * They put a section into a window of its own and work on the permission store or the host's saved
 * logins underneath it.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "base/channel/message_codec.h"
#include "base/utils/gobject_ptr.h"
#include "main_loop_wait.h"
#include "screen_test.h"
#include "ui/modals/saved_logins_section.h"
#include "ui/modals/site_permissions_section.h"
#include "widget_search.h"

namespace quill {
namespace {

using testing::iterateUntil;

// The path matters: questions and stored permissions use only the origin, so "/app" must be gone
// from what the tests read back.
constexpr const char* kPage = "http://127.0.0.1:8080/app";

// The real screen over the coordinator on virtual time, with labels standing in for pages.
AppConfig twoProfiles() {
  AppConfig config;
  // The ids 1 and 2 are the ones the tests pass to openTile, change, allows and entries.
  config.profiles = {{1, "Work", "#43A047"}, {2, "Home", "#1E88E5"}};
  return config;
}

class PermissionPromptTest : public testing::ScreenTest {
 protected:
  PermissionPromptTest() : ScreenTest(twoProfiles()) {
    // Registered before a tile is opened, so that each page view is built as a plain label. The
    // label is managed, so the container that takes it owns it.
    views.registerFactory("browser/webview_view",
                          [](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            return Gtk::make_managed<Gtk::Label>("web:" + parameters.tileId);
                          });
  }

  // Two page tiles; the first is the active one.
  void openTwoTiles() {
    // The order counts: the tile opened last is the active one. So first is in profile 1 (Work)
    // and second, at index 1 of the tile list, is in profile 2 (Home).
    harness->run(harness->app().browserController().openTile(kPage, 2));
    harness->run(harness->app().browserController().openTile(kPage, 1));
    first = *harness->app().tileManager().activeTileId();
    second = harness->app().tileManager().tiles()[1]->tileId;
    // Tile views appear only as the loop runs, and view() dereferences the pointer unchecked, so
    // both must exist before a test goes on.
    ASSERT_TRUE(until(
        [&] { return screen->tileArea().tileView(first) && screen->tileArea().tileView(second); }));
    harness->drawFrame();
    harness->settle();
  }

  TileView& view(const std::string& tileId) { return *screen->tileArea().tileView(tileId); }

  void ask(const std::string& tileId, std::int64_t requestId, const std::string& permission) {
    harness->host.sendEvent("permissionRequest",
                            Value::map({{"tileId", tileId},
                                        {"requestId", requestId},
                                        {"url", kPage},
                                        {"permissions", Value::list({permission})}}));
  }

  // Filters the host's recorded calls down to permission answers, in call order, as
  // "<tileId>:allow" or "<tileId>:deny". The record grows until clearCalls(), so a test that asks
  // more than once has to clear it between rounds.
  std::vector<std::string> answers() const {
    std::vector<std::string> list;
    for (const auto& call : harness->host.calls()) {
      if (call.method == "answerPermission")
        list.push_back(call.arguments.stringOr("tileId") + ":" +
                       (call.arguments["allow"].asBool() ? "allow" : "deny"));
    }
    return list;
  }

  std::string first, second;
};

TEST_F(PermissionPromptTest, ABackgroundTileAsksInItsOwnAreaWithoutTakingTheFocus) {
  openTwoTiles();
  // Kept as a pointer to compare with later: the prompt must leave the focus on the very same
  // widget.
  Gtk::Widget* focusBefore = window.get_focus();
  ask(second, 1, "geolocation");
  TilePromptBar& prompt = view(second).promptBar();
  ASSERT_TRUE(until([&] { return prompt.get_mapped(); }));
  EXPECT_EQ(std::string(prompt.message().get_text()),
            "http://127.0.0.1:8080 wants to know your location");
  EXPECT_EQ(std::string(prompt.detail().get_text()), "In profile Home");
  EXPECT_FALSE(view(first).promptBar().get_visible());
  EXPECT_EQ(harness->app().tileManager().activeTileId(), first);
  EXPECT_EQ(window.get_focus(), focusBefore);

  // Emitting the signal directly runs the button's handlers without pointer input, so neither
  // position nor window focus plays a part.
  g_signal_emit_by_name(prompt.actionButton("Allow")->gobj(), "clicked");
  ASSERT_TRUE(until([&] { return !prompt.get_visible(); }));
  EXPECT_EQ(answers(), std::vector<std::string>{second + ":allow"});
  // The answer is remembered under profile 2, the asking tile's own, although the active tile is
  // in profile 1.
  EXPECT_TRUE(harness->app().sitePermissions().allows(2, "http://127.0.0.1:8080", "geolocation"));
}

TEST_F(PermissionPromptTest, ClosingOrEscapeDeniesForThisTimeOnly) {
  openTwoTiles();
  const std::vector<std::function<void(TilePromptBar&)>> dismissals = {
      [](TilePromptBar& prompt) { g_signal_emit_by_name(prompt.closeButton().gobj(), "clicked"); },
      // Escape while the prompt has the focus.
      [](TilePromptBar& prompt) {
        // The observed list and each item taken from it come with a reference the caller must
        // release; the list's is dropped after the loop.
        GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(prompt.gobj()));
        gboolean handled = FALSE;
        for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
          GObjectPtr<GObject> controller(G_OBJECT(g_list_model_get_item(controllers, i)));
          // The signal takes key value, key code and modifiers, and writes the handler's result
          // through the last pointer. Without a key controller handled stays FALSE and the check
          // below fails.
          if (GTK_IS_EVENT_CONTROLLER_KEY(controller.get()))
            g_signal_emit_by_name(controller.get(), "key-pressed", GDK_KEY_Escape, 9u,
                                  static_cast<GdkModifierType>(0), &handled);
        }
        g_object_unref(controllers);
        EXPECT_TRUE(handled);
      },
  };
  std::int64_t id = 0;
  for (const auto& dismiss : dismissals) {
    // Each round starts with an empty call record and a new request id (1, then 2), so the single
    // expected answer can only come from this dismissal.
    harness->host.clearCalls();
    ask(first, ++id, "notifications");
    TilePromptBar& prompt = view(first).promptBar();
    ASSERT_TRUE(until([&] { return prompt.get_mapped(); }));
    dismiss(prompt);
    ASSERT_TRUE(until([&] { return !prompt.get_visible(); }));
    EXPECT_EQ(answers(), std::vector<std::string>{first + ":deny"});
    // Profile 1 is the first tile's. The host hears "deny", yet the store gains no entry, unlike
    // the click on Allow in the test above.
    EXPECT_TRUE(harness->app().sitePermissions().entries(1).empty()) << "nothing remembered";
  }
}

TEST_F(PermissionPromptTest, ABadgeCountsABackgroundTilesNotificationsUntilItIsActive) {
  openTwoTiles();
  // Grants the permission for the second tile's profile and the origin of kPage, the pair its
  // notifications come from.
  harness->app().sitePermissions().change(2, "http://127.0.0.1:8080", "notifications",
                                          PermissionDecision::allow);
  // Two different notification ids, so the badge has to reach "2".
  for (std::int64_t id : {1, 2}) {
    harness->host.sendEvent("webNotification", Value::map({{"tileId", second},
                                                           {"notificationId", id},
                                                           {"event", "show"},
                                                           {"url", kPage},
                                                           {"title", "New mail"}}));
  }
  Gtk::Label& badge = view(second).notificationBadge();
  // The text is part of the wait because the badge may already be mapped while it shows a lower
  // count.
  ASSERT_TRUE(until([&] { return badge.get_mapped() && badge.get_text() == "2"; }));
  EXPECT_FALSE(view(first).notificationBadge().get_visible());
  harness->app().tileManager().switchToTile(second);
  EXPECT_TRUE(until([&] { return !badge.get_visible(); }));
}

TEST_F(PermissionPromptTest, TheSettingsListChangesAndForgetsAnswersPerProfile) {
  SitePermissions& permissions = harness->app().sitePermissions();
  permissions.change(1, "https://mail.example", "notifications", PermissionDecision::allow);
  permissions.change(2, "https://maps.example", "geolocation", PermissionDecision::deny);
  SitePermissionsSection section(permissions, harness->app().config().profiles);
  Gtk::Window settings;
  settings.set_child(section);
  settings.present();
  EXPECT_EQ(section.rowTexts(),
            (std::vector<std::string>{"1 · https://mail.example · Notifications · allow",
                                      "2 · https://maps.example · Location · deny"}));
  ASSERT_TRUE(until([&] { return section.get_mapped(); }));

  Gtk::Button* allowLocation = nullptr;
  // The first row is already allowed, so its Allow toggle is active and gets skipped. The first
  // inactive one belongs to the denied location row. The lambda keeps it in a typed pointer and
  // returns true once it is found.
  testing::findWidget(section, [&](Gtk::Widget& widget) {
    auto* toggle = dynamic_cast<Gtk::ToggleButton*>(&widget);
    if (toggle && toggle->get_label() == "Allow" && !toggle->get_active()) allowLocation = toggle;
    return allowLocation != nullptr;
  });
  ASSERT_NE(allowLocation, nullptr);
  g_signal_emit_by_name(allowLocation->gobj(), "clicked");
  // The size test comes first so that index 1 is read only when a second row exists, even if the
  // list is being rebuilt.
  ASSERT_TRUE(until(
      [&] { return section.rowTexts().size() == 2 && section.rowTexts()[1].ends_with("allow"); }));
  EXPECT_TRUE(permissions.allows(2, "https://maps.example", "geolocation"));

  // Finds the first bin in the section, which is the mail.example row's; that is why profile 1
  // ends up without entries.
  Gtk::Widget* forget = testing::findWidget(section, [](Gtk::Widget& widget) {
    auto* button = dynamic_cast<Gtk::Button*>(&widget);
    return button && button->get_icon_name() == "user-trash-symbolic";
  });
  ASSERT_NE(forget, nullptr);
  g_signal_emit_by_name(forget->gobj(), "clicked");
  ASSERT_TRUE(until([&] { return section.rowTexts().size() == 1; }));
  EXPECT_TRUE(permissions.entries(1).empty());
  // The section lives on the stack, so it is taken out of the window before the window is
  // destroyed.
  settings.unset_child();
  settings.destroy();
}

// The keyring's logins are listed per profile by origin and user name; the bin deletes one,
// "Delete all" the profile's.
TEST_F(PermissionPromptTest, TheSavedLoginsListDeletesOneOrAllOfAProfilesLogins) {
  // Keyed by the profile id as text. Each login holds a kind, an origin and a user name; the rows
  // show the last two, after the profile id.
  harness->host.savedLogins["1"] = {{"form", "https://bank.example:443", "ada"},
                                    {"http", "http://intranet:80", "bo"}};
  harness->host.savedLogins["2"] = {{"form", "https://mail.example:443", "cy"}};
  SavedLoginsSection section(harness->app().webviewHost(), harness->app().config().profiles);
  Gtk::Window settings;
  settings.set_child(section);
  settings.present();
  // The rows are waited for rather than read straight after present(), as the list may be filled
  // only once the loop has run.
  ASSERT_TRUE(until([&] { return section.rowTexts().size() == 3; }));
  EXPECT_EQ(section.rowTexts(), (std::vector<std::string>{"1 · https://bank.example:443 · ada",
                                                          "1 · http://intranet:80 · bo",
                                                          "2 · https://mail.example:443 · cy"}));
  Gtk::Widget* bin = testing::findWidget(section, [](Gtk::Widget& widget) {
    auto* button = dynamic_cast<Gtk::Button*>(&widget);
    return button && button->get_icon_name() == "user-trash-symbolic";
  });
  ASSERT_NE(bin, nullptr);
  g_signal_emit_by_name(bin->gobj(), "clicked");
  ASSERT_TRUE(until([&] { return section.rowTexts().size() == 2; }));
  // The first bin was ada's, so bo's row moves up to index 0.
  EXPECT_EQ(section.rowTexts()[0], "1 · http://intranet:80 · bo");
  // The first such button is profile 1's. It removes bo, the one login left there, and cy in
  // profile 2 must stay.
  Gtk::Widget* deleteAll = testing::findWidget(section, [](Gtk::Widget& widget) {
    auto* button = dynamic_cast<Gtk::Button*>(&widget);
    return button && button->get_label() == "Delete all";
  });
  ASSERT_NE(deleteAll, nullptr);
  g_signal_emit_by_name(deleteAll->gobj(), "clicked");
  ASSERT_TRUE(until([&] { return section.rowTexts().size() == 1; }));
  EXPECT_EQ(section.rowTexts()[0], "2 · https://mail.example:443 · cy");
  // Checks the host's own store too, since a row could vanish from the list without the login
  // being deleted.
  EXPECT_TRUE(harness->host.savedLogins["1"].empty());
  settings.unset_child();
  settings.destroy();
}

}  // namespace
}  // namespace quill
