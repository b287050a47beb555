/*
 * Checks that AppTheme takes light or dark from a desktop portal, falls back to the desktop's own
 * setting, and yields sheets GTK can parse and resolve. The portal tests run against
 * StandInPortal, which parks each read so that a test decides when the answer arrives, while
 * DesktopColourScheme drives the fallback setting. Replies and signals are delivered by the main
 * loop, so the tests act, iterate until the change callback has counted up, and then look at the
 * theme. The sheet tests need no portal: they compare colour names as text, then read the resolved
 * colours back from real labels.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <cmath>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/utils/gobject_ptr.h"
#include "main_loop_wait.h"
#include "private_session_bus.h"
#include "ui/theme/app_theme.h"

namespace quill {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
// GDBus checks replies against this description, so answerReads must return exactly one variant,
// "(v)", to match the single out argument of Read.
constexpr const char* kSettingsInterface = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>)";

// Opens a new connection on each call, so the portal and its client get separate ones and their
// messages really cross the bus. The message-bus flag makes GDBus register with the bus and obtain
// a unique name, without which no name could be owned. The caller owns the returned reference; on
// failure it is null and the test is marked failed.
GDBusConnection* connectTo(const char* address) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  // Takes over the error so that it is freed on return; the raw pointer stays readable for the
  // message below.
  const GErrorPtr owned(error);
  EXPECT_NE(connection, nullptr) << (error ? error->message : "");
  return connection;
}

// A desktop portal on a private session bus that answers a colour-scheme read only when the
// test says so.
class StandInPortal {
 public:
  StandInPortal() {
    service_.reset(connectTo(bus_.address()));
    client_.reset(connectTo(bus_.address()));
    GError* error = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kSettingsInterface, &error);
    // The method handler sends no reply but keeps the invocation, which leaves the caller's read
    // pending. Each invocation must later be finished exactly once, by answerReads or by the
    // destructor.
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           GDBusMethodInvocation* invocation,
           gpointer self) { static_cast<StandInPortal*>(self)->heldReads_.push_back(invocation); },
        nullptr,
        nullptr,
        {}};
    // The object is exported before the name is requested, so whoever sees the name appear also
    // finds the object there. Registration takes its own reference to the interface description,
    // which is why the node can be released straight after.
    registration_ = g_dbus_connection_register_object(
        service_.get(), kPortalPath, node->interfaces[0], &vtable, this, nullptr, &error);
    g_dbus_node_info_unref(node);
    ownership_ = g_bus_own_name_on_connection(
        service_.get(), kPortalName, G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) {
          static_cast<StandInPortal*>(self)->named_ = true;
        },
        nullptr, this, nullptr);
    // The name is granted through a main loop callback, so the constructor iterates until it has
    // run; a theme built next then finds the portal present.
    EXPECT_TRUE(testing::iterateUntil([&] { return named_; }));
  }

  ~StandInPortal() {
    // Returning an error consumes the invocation, so reads a test left unanswered are released
    // here, and this must come before the service connection is closed.
    for (GDBusMethodInvocation* invocation : heldReads_)
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                 "gone");
    g_bus_unown_name(ownership_);
    g_dbus_connection_unregister_object(service_.get(), registration_);
    g_dbus_connection_close_sync(client_.get(), nullptr, nullptr);
    g_dbus_connection_close_sync(service_.get(), nullptr, nullptr);
    client_.reset();
    service_.reset();
  }

  GDBusConnection* client() { return client_.get(); }
  // Answered reads stay in the sum, so the number does not fall when answerReads empties the held
  // list: one read counts as 1 both before and after its answer.
  std::size_t readsSoFar() const { return answered_ + heldReads_.size(); }

  // 1 is "prefer dark", 0 "no preference"; the portal wraps the value twice.
  void answerReads(guint32 scheme) {
    // The inner call makes a variant holding the number and the "v" format boxes that once more,
    // so scheme 1 travels as a variant in a variant in the reply tuple. The floating values are
    // taken over by the calls they are passed to.
    for (GDBusMethodInvocation* invocation : heldReads_)
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(scheme))));
    answered_ += heldReads_.size();
    // Every invocation was consumed by its reply; left in the list, it would be answered a second
    // time by the next call or by the destructor.
    heldReads_.clear();
  }

  // Broadcasts the change, as no destination is given. Here the number is boxed once, unlike the
  // doubly wrapped Read answer, so the theme has to cope with both depths.
  void announce(const char* key, guint32 scheme) {
    g_dbus_connection_emit_signal(
        service_.get(), nullptr, kPortalPath, "org.freedesktop.portal.Settings", "SettingChanged",
        g_variant_new("(ssv)", "org.freedesktop.appearance", key, g_variant_new_uint32(scheme)),
        nullptr);
  }

 private:
  // Declared first, so the bus is running before the constructor body asks for its address and is
  // torn down after the connections.
  testing::PrivateSessionBus bus_;
  GObjectPtr<GDBusConnection> service_;
  GObjectPtr<GDBusConnection> client_;
  guint registration_ = 0;
  guint ownership_ = 0;
  bool named_ = false;
  std::vector<GDBusMethodInvocation*> heldReads_;
  std::size_t answered_ = 0;
};

TEST(AppThemeTest, FollowsThePortalWithoutEverWaitingForIt) {
  StandInPortal portal;
  int changes = 0;
  AppTheme theme([&] { ++changes; }, portal.client());
  // Built while the portal still holds its answer: nothing waited for it.
  ASSERT_TRUE(testing::iterateUntil([&] { return portal.readsSoFar() == 1; }));
  EXPECT_FALSE(theme.systemPrefersDark()) << "until the portal answers";

  portal.answerReads(1);
  ASSERT_TRUE(testing::iterateUntil([&] { return changes == 1; }));
  EXPECT_TRUE(theme.systemPrefersDark());

  // A change is taken from the signal itself; another key is not the colour scheme.
  portal.announce("accent-color", 0);
  portal.announce("color-scheme", 0);
  ASSERT_TRUE(testing::iterateUntil([&] { return changes == 2; }));
  EXPECT_FALSE(theme.systemPrefersDark());
  // A theme that asked again on each signal would have brought this to 2.
  EXPECT_EQ(portal.readsSoFar(), 1u);
}

TEST(AppThemeTest, AThemeGoneBeforeThePortalAnswersIsNotCalled) {
  StandInPortal portal;
  int goneChanges = 0;
  // Held in an optional so that the theme can be destroyed in the middle of the test, while its
  // read is still parked in the portal.
  std::optional<AppTheme> gone(
      std::in_place, [&] { ++goneChanges; }, portal.client());
  ASSERT_TRUE(testing::iterateUntil([&] { return portal.readsSoFar() == 1; }));
  gone.reset();
  // A later theme's answer and signal come after the gone one's on the same connection.
  int changes = 0;
  AppTheme theme([&] { ++changes; }, portal.client());
  ASSERT_TRUE(testing::iterateUntil([&] { return portal.readsSoFar() == 2; }));
  // Both reads are still held and are answered in order of arrival, the gone theme's first. The
  // later theme then counts two changes, dark from the answer and light from the signal, and by
  // that time the earlier reply has gone out too.
  portal.answerReads(1);
  portal.announce("color-scheme", 0);
  ASSERT_TRUE(testing::iterateUntil([&] { return changes == 2; }));
  EXPECT_EQ(goneChanges, 0);
}

// The desktop's own colour-scheme setting, in the tests' in-memory GSettings, put back after.
class DesktopColourScheme {
 public:
  DesktopColourScheme() : settings_(g_settings_new("org.gnome.desktop.interface")) {}
  // Reset drops the stored value, so the key returns to its schema default and not to whatever it
  // held before set().
  ~DesktopColourScheme() { g_settings_reset(settings_.get(), "color-scheme"); }
  void set(const char* scheme) { g_settings_set_string(settings_.get(), "color-scheme", scheme); }

 private:
  GObjectPtr<GSettings> settings_;
};

TEST(AppThemeTest, WithoutAPortalTheDesktopSettingDecidesAndItsChangesAreFollowed) {
  DesktopColourScheme desktop;
  // Set before the theme is built, because the first expectation runs without iterating the loop:
  // the constructor itself must have read the setting.
  desktop.set("prefer-dark");
  int changes = 0;
  // No application, so no session bus: nothing to ask a portal on.
  AppTheme theme([&] { ++changes; });
  EXPECT_TRUE(theme.systemPrefersDark());
  desktop.set("default");
  ASSERT_TRUE(testing::iterateUntil([&] { return changes == 1; }));
  EXPECT_FALSE(theme.systemPrefersDark());
  desktop.set("prefer-dark");
  ASSERT_TRUE(testing::iterateUntil([&] { return changes == 2; }));
  EXPECT_TRUE(theme.systemPrefersDark());
}

TEST(AppThemeTest, APortalWithNoPreferenceLeavesTheChoiceToTheDesktopSetting) {
  DesktopColourScheme desktop;
  desktop.set("prefer-dark");
  StandInPortal portal;
  int changes = 0;
  AppTheme theme([&] { ++changes; }, portal.client());
  ASSERT_TRUE(testing::iterateUntil([&] { return portal.readsSoFar() == 1; }));
  // With 0 the desktop's prefer-dark still decides, so the theme stays dark and the callback is
  // not due. The first counted change is then the step to light on the announced 2.
  portal.answerReads(0);
  // The portal's "prefer light" overrides the setting, its "no preference" gives it back.
  portal.announce("color-scheme", 2);
  ASSERT_TRUE(testing::iterateUntil([&] { return changes == 1; }));
  EXPECT_FALSE(theme.systemPrefersDark());
  portal.announce("color-scheme", 0);
  ASSERT_TRUE(testing::iterateUntil([&] { return changes == 2; }));
  EXPECT_TRUE(theme.systemPrefersDark());
  // The portal's last word is 0, so a change of the desktop setting shows through again and
  // becomes the third change.
  desktop.set("default");
  ASSERT_TRUE(testing::iterateUntil([&] { return changes == 3; }));
  EXPECT_FALSE(theme.systemPrefersDark());
  EXPECT_EQ(changes, 3) << "the answer 0 changed nothing";
}

// Collects the first capture group of every match, so the pattern needs at least one group. The
// set drops repeats and holds copies, which lets callers pass a temporary regex and iterate over
// the result after it is gone.
std::set<std::string> namesMatching(const std::string& sheet, const std::regex& pattern) {
  std::set<std::string> names;
  for (auto match = std::sregex_iterator(sheet.begin(), sheet.end(), pattern);
       match != std::sregex_iterator(); ++match)
    names.insert((*match)[1]);
  return names;
}

// GTK draws a colour it cannot resolve in the inherited one without a parse error: every name
// the packaged sheets use must come from the palette block.
TEST(AppThemeSheets, EveryColourTheSheetsNameIsInThePaletteAndTheSheetsParse) {
  const std::vector<ProfileConfig> profiles = {{1, "Personal", "#43A047"}};
  for (const AppTheme::Shade shade : {AppTheme::Shade::light, AppTheme::Shade::dark}) {
    const ModeColors colors =
        shade == AppTheme::Shade::dark ? ModeColors::darkDefaults() : ModeColors::lightDefaults();
    const std::string sheet = AppTheme::css(colors, shade) + AppTheme::profileCss(profiles, 0);
    // The space after the group ends the name: "@define-color text " followed by a value would
    // yield "text".
    const std::set<std::string> defined =
        namesMatching(AppTheme::paletteCss(colors), std::regex(R"(@define-color (\w+) )"));
    // A word match stops at a hyphen, so "@define-color" itself is found as "define"; that is why
    // this one name is let through below.
    for (const std::string& used : namesMatching(sheet, std::regex(R"(@(\w+))"))) {
      EXPECT_TRUE(used == "define" || defined.contains(used)) << "@" << used;
    }
    std::vector<std::string> errors;
    auto provider = Gtk::CssProvider::create();
    // CSS errors are reported through this signal while the data loads, so the handler has to be
    // connected first.
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>&, const Glib::Error& error) {
          errors.push_back(error.what());
        });
    provider->load_from_data(sheet);
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
}

// The named colours reach the widgets, with the sheets' opacity on top.
TEST(AppThemeSheets, WidgetsTakeThePaletteColours) {
  ModeColors colors = ModeColors::lightDefaults();
  // The values are laid out as alpha, red, green, blue: 0xFF336699 is opaque with red 0x33, green
  // 0x66 and blue 0x99. Setting them here keeps the expected numbers independent of the defaults.
  colors.text = 0xFF336699;
  colors.warning = 0xFFCC3300;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(AppTheme::css(colors));
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  Gtk::Window window;
  window.add_css_class("quill");
  Gtk::Label muted("muted");
  muted.add_css_class("quill-muted");
  Gtk::Label update("update");
  update.add_css_class("quill-update");
  Gtk::Box box;
  box.append(muted);
  box.append(update);
  window.set_child(box);
  struct Case {
    Gtk::Label& label;
    double red, green, blue, alpha;
  };
  // In fractions, muted is 0.2, 0.4, 0.6 at alpha 0.6, though the palette value is opaque: the
  // alpha comes from the sheet. The update label is 0.8, 0.2, 0 and keeps full alpha. The
  // tolerance of 0.001 is finer than one 8-bit step, about 0.004, so a channel that is off by one
  // fails.
  for (const Case& expected : {Case{muted, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0.6},
                               Case{update, 0xCC / 255.0, 0x33 / 255.0, 0.0, 1.0}}) {
    const Gdk::RGBA color = expected.label.get_style_context()->get_color();
    EXPECT_NEAR(color.get_red(), expected.red, 1e-3) << expected.label.get_text();
    EXPECT_NEAR(color.get_green(), expected.green, 1e-3) << expected.label.get_text();
    EXPECT_NEAR(color.get_blue(), expected.blue, 1e-3) << expected.label.get_text();
    EXPECT_NEAR(color.get_alpha(), expected.alpha, 1e-3) << expected.label.get_text();
  }
  // The provider applies to the whole display, so if left in place it would also style the widgets
  // of later tests in this process.
  Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), provider);
}

}  // namespace
}  // namespace quill
