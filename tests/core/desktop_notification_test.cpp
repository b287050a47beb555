/*
 * Checks that a page's notification travels from the application onto D-Bus and that a click on it
 * travels back. A webNotification event from the harness's host becomes a Notify call, which an
 * object owning org.freedesktop.Notifications on a private bus records. The object's ActionInvoked
 * signal returns through GIO as an action on the GApplication, and the test's handler passes that
 * on to activateWebNotification. The service has to own its name before the application registers,
 * and the handler has to be gone before the harness it points to.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "base/utils/gobject_ptr.h"
#include "core/permissions/gio_desktop_notifier.h"
#include "main_loop_wait.h"
#include "private_session_bus.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::iterateUntil;

// GDBus checks incoming calls against this description before the handler sees them, so the types
// must agree with the format strings in called(): Notify takes (susssasa{sv}i) and returns (u).
constexpr const char* kServiceXml = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

// The desktop's notification service, stood in for on the test's own session bus: records what
// it is asked to show and can activate a notification as a click would.
class StandInNotificationService {
 public:
  struct Shown {
    std::uint32_t id;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
  };

  // Every step blocks, so the name is owned by the time the constructor returns. The object is
  // registered before the name is requested; the other way round, a caller could find the name
  // with nothing behind it.
  explicit StandInNotificationService(const char* address) {
    GError* error = nullptr;
    // The message bus flag makes GDBus send the Hello that a bus demands first; without it the
    // connection gets no unique name and cannot own one.
    connection_.reset(g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    EXPECT_EQ(error, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kServiceXml, nullptr);
    static const GDBusInterfaceVTable vtable{
        &StandInNotificationService::called, nullptr, nullptr, {}};
    // The handler receives this object as a raw pointer and runs from the main context, so calls
    // are answered only while the test iterates the loop.
    registration_ =
        g_dbus_connection_register_object(connection_.get(), "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
    // The registration keeps its own reference to the interface description, so the node can go
    // now.
    g_dbus_node_info_unref(node);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
  // Unregistering first means no late call can reach the dying object; closing the connection then
  // makes the bus release the name.
  ~StandInNotificationService() {
    g_dbus_connection_unregister_object(connection_.get(), registration_);
    g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
  }

  // No destination is given, so the signal is a broadcast. The action key "default" is the one the
  // notification protocol uses for a click on the notification itself.
  void click(std::uint32_t id) {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, "default"), nullptr);
  }

  std::vector<Shown> shown;

 private:
  // Serves all four declared methods. Each branch must reply exactly once, because returning a
  // value also gives up the invocation.
  static void called(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<StandInNotificationService*>(data);
    const std::string name = method;
    if (name == "Notify") {
      const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      guint32 replaces = 0;
      GVariantIter* actions = nullptr;
      GVariant* hints = nullptr;
      gint32 timeout = 0;
      // The & strings are borrowed from the parameters and must not be freed, while the iterator
      // and the hints are owned here and released below.
      g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                    &actions, &hints, &timeout);
      // Ids count from 1, since the protocol does not allow 0: with nothing shown yet the size is
      // 0 and the id 1. The strings are copied, so they outlive the call.
      Shown shown{static_cast<std::uint32_t>(self->shown.size() + 1), summary, body, {}};
      const char* action = nullptr;
      while (g_variant_iter_next(actions, "&s", &action)) shown.actions.emplace_back(action);
      g_variant_iter_free(actions);
      g_variant_unref(hints);
      self->shown.push_back(shown);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", shown.id));
    } else if (name == "GetCapabilities") {
      const char* capabilities[] = {"body", "actions", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(ssss)", "stand-in", "test", "1", "1.2"));
    } else {
      // Reached by CloseNotification, which has no result; the empty reply still ends the caller's
      // wait.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  GObjectPtr<GDBusConnection> connection_;
  guint registration_ = 0;
};

// Page notifications through the application's GNotification to a notification service on a
// private session bus, and back when one is clicked.
TEST(DesktopNotificationTest, ReachesTheServiceAndItsClickMakesTheTileActive) {
  testing::TempHome home;
  // The stand-in is the desktop's own service; GIO would go through the portal instead where
  // it believes it runs sandboxed (a stray /.flatpak-info is enough).
  g_setenv("GNOTIFICATION_BACKEND", "freedesktop", TRUE);
  testing::PrivateSessionBus bus;
  {
    // Whatever uses the bus lives in this inner block and is destroyed before the bus is.
    StandInNotificationService service(bus.address());
    GObjectPtr<GApplication> application(
        g_application_new("org.quillbrowser.NotificationTest", G_APPLICATION_NON_UNIQUE));
    ASSERT_TRUE(g_application_register(application.get(), nullptr, nullptr));
    GioDesktopNotifier notifier(application.get());

    AppConfig config;
    config.profiles = {{1, "Work", "#43A047"}};
    testing::AppHarness harness(config);
    // The harness keeps a plain pointer, so the notifier is declared before it and outlives it.
    harness.desktopNotifier = &notifier;
    harness.start();
    harness.run(harness.app().browserController().openTile("http://127.0.0.1:8080/mail"));
    // Copied now, because opening the second tile moves the active one. The mail tile has to be in
    // the background for the click to change anything.
    const std::string mail = *harness.app().tileManager().activeTileId();
    harness.run(harness.app().browserController().openTile("http://127.0.0.1:8080/other"));
    harness.app().sitePermissions().change(1, "http://127.0.0.1:8080", "notifications",
                                           PermissionDecision::allow);

    // What the program's action does with a click.
    GObjectPtr<GSimpleAction> action(
        g_simple_action_new(GioDesktopNotifier::kActivateAction, G_VARIANT_TYPE("(sx)")));
    // The plus sign turns the lambda into the plain function pointer that G_CALLBACK can cast.
    g_signal_connect(action.get(), "activate",
                     G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer data) {
                       const char* tileId = nullptr;
                       gint64 id = 0;
                       g_variant_get(parameter, "(&sx)", &tileId, &id);
                       static_cast<testing::AppHarness*>(data)->app().activateWebNotification(
                           tileId, id);
                     }),
                     &harness);
    g_action_map_add_action(G_ACTION_MAP(application.get()), G_ACTION(action.get()));

    harness.host.sendEvent("webNotification", Value::map({{"tileId", mail},
                                                          {"notificationId", 5},
                                                          {"event", "show"},
                                                          {"url", "http://127.0.0.1:8080/mail"},
                                                          {"title", "New mail"},
                                                          {"body", "From Ada"},
                                                          {"pageTitle", "Inbox"}}));
    harness.settle();
    ASSERT_TRUE(iterateUntil([&] { return !service.shown.empty(); }));
    // The page title and profile name form the summary; the notification's own title moves to the
    // body's first line.
    EXPECT_EQ(service.shown[0].summary, "Inbox · Profile Work");
    EXPECT_EQ(service.shown[0].body, "New mail\nFrom Ada");
    EXPECT_EQ(harness.app().webNotifications().unread(mail), 1);

    harness.host.clearCalls();
    service.click(service.shown[0].id);
    // The signal arrives on the main loop and then starts work in the harness, so each round has
    // to drive both.
    EXPECT_TRUE(iterateUntil([&] {
      harness.settle();
      return harness.app().tileManager().activeTileId() == mail;
    }));
    EXPECT_EQ(harness.app().webNotifications().unread(mail), 0);
    // The tile it made active is the one whose dialogs may show.
    EXPECT_EQ(harness.host.callSummary(),
              (std::vector<std::string>{"setActiveTile " + mail, "notificationClicked " + mail}));
    // The application would otherwise keep the action, and its pointer to the harness, after the
    // harness is destroyed.
    g_action_map_remove_action(G_ACTION_MAP(application.get()),
                               GioDesktopNotifier::kActivateAction);
  }
}

}  // namespace
}  // namespace quill
