#include "ui/theme/app_theme.h"

#include <gio/gio.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "base/async/guarded_callback.h"
#include "base/utils/debug_log.h"
#include "core/config/packaged_assets.h"
#include "core/config/profile_display.h"
#include "core/config/widget_palette.h"

namespace quill {

std::string cssColor(Argb color, double opacity) {
  // CSS wants a decimal point whatever the user's locale writes numbers with.
  char alpha[32];
  const auto written =
      std::to_chars(alpha, alpha + sizeof alpha, opacity, std::chars_format::fixed, 3);
  return "rgba(" + std::to_string((color >> 16) & 0xFF) + "," +
         std::to_string((color >> 8) & 0xFF) + "," + std::to_string(color & 0xFF) + "," +
         std::string(alpha, written.ptr) + ")";
}

namespace {

// The Read call and the SettingChanged subscription both use these three names, so the first
// answer and later changes come from the same object.
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
// Nothing waits for the answer; a portal started on demand may take a while.
constexpr int kPortalTimeoutMs = 10'000;

// The portal wraps the value in one or two variants; 1 means "prefer dark", 2 "prefer light".
// "No preference" (0) is nothing: the desktop may still say its choice in GSettings, as a
// portal without an appearance backend of its own answers 0 whatever the desktop is set to.
std::optional<bool> darkFromPortalValue(GVariant* value) {
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  if (!value) return std::nullopt;
  std::optional<bool> dark;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    const guint32 scheme = g_variant_get_uint32(value);
    if (scheme == 1 || scheme == 2) dark = scheme == 1;
  }
  g_variant_unref(value);
  return dark;
}

// g_settings_new() aborts the program when the schema is not installed, and so does reading a key
// the schema lacks. Both are looked up first, and null tells the callers to do without GSettings.
// The caller owns the returned object.
GSettings* interfaceSettingsIfInstalled() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE)
             : nullptr;
  if (!schema) return nullptr;
  const bool hasKey = g_settings_schema_has_key(schema, "color-scheme");
  g_settings_schema_unref(schema);
  return hasKey ? g_settings_new("org.gnome.desktop.interface") : nullptr;
}

std::string defineColor(std::string_view name, Argb color) {
  return "@define-color " + std::string(name) + " " + cssColor(color) + ";\n";
}

// Packaged with the binary: a missing sheet is a broken build, never the user's doing.
std::string packagedSheet(std::string_view name) {
  const std::string path = "theme/" + std::string(name);
  std::optional<std::string> sheet = packagedAssets().loadText(path);
  if (!sheet) throw std::runtime_error("The style sheet " + path + " is not in the bundle");
  return std::move(*sheet);
}

}  // namespace

AppTheme::AppTheme(std::function<void()> onSystemChange, GDBusConnection* bus)
    : provider_(Gtk::CssProvider::create()), onSystemChange_(std::move(onSystemChange)) {
  // The provider is still empty here; the first apply() fills it. It is registered once and
  // reloaded in place afterwards, and the destructor takes it off the display again.
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider_,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The application's own connection: without a session bus, asking for one again would run
  // another failing bus launcher at every start.
  if (!bus) {
    // There may be no default application, or one without a bus connection. bus then stays null,
    // and both the portal query and its subscription are skipped.
    GApplication* application = g_application_get_default();
    bus = application ? g_application_get_dbus_connection(application) : nullptr;
  }
  // The connection is borrowed from the caller or the application, so a reference of its own keeps
  // it alive until the destructor has unsubscribed.
  if (bus) bus_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
  interfaceSettings_.reset(interfaceSettingsIfInstalled());
  // Subscribing comes before asking, so a change made while the question is under way is not
  // missed.
  subscribe();
  askPortal();
}

AppTheme::~AppTheme() {
  // The portal call and both subscriptions hold a bare this, so all three are ended here. The
  // cancelled call still runs its callback later, which sees the cancellation and returns before
  // using the pointer. When no query was ever made the argument is null, which
  // g_cancellable_cancel() accepts.
  g_cancellable_cancel(portalQuery_.get());
  if (portalSubscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), portalSubscription_);
  if (interfaceSettings_) g_signal_handlers_disconnect_by_data(interfaceSettings_.get(), this);
  Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), provider_);
}

// The sources are tried in order: the portal's last usable answer, then the "color-scheme" key,
// then light. In GSettings just "prefer-dark" counts as dark; any other text means light.
bool AppTheme::systemPrefersDark() const {
  if (portalDark_) return *portalDark_;
  if (!interfaceSettings_) return false;
  gchar* scheme = g_settings_get_string(interfaceSettings_.get(), "color-scheme");
  const bool dark = scheme && std::string(scheme) == "prefer-dark";
  g_free(scheme);
  return dark;
}

// Never waits for the portal: until it answers (or when there is none), GSettings decides.
void AppTheme::askPortal() {
  if (!bus_) return;
  portalQuery_.reset(g_cancellable_new());
  g_dbus_connection_call(
      bus_.get(), kPortalName, kPortalPath, kPortalSettings, "Read",
      g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kPortalTimeoutMs, portalQuery_.get(),
      [](GObject* source, GAsyncResult* result, gpointer self) {
        guardCallback("Following the desktop's colour scheme", [&] {
          GError* rawError = nullptr;
          GVariant* reply =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &rawError);
          const GErrorPtr error(rawError);
          if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
          auto* theme = static_cast<AppTheme*>(self);
          if (!reply) {
            // No portal (or no such setting there): GSettings goes on deciding.
            debugLog(std::string("[Theme] no colour scheme from the desktop portal: ") +
                     (error ? error->message : "no reply"));
            return;
          }
          GVariant* value = nullptr;
          g_variant_get(reply, "(v)", &value);
          g_variant_unref(reply);
          theme->portalSchemeChanged(darkFromPortalValue(value));
        });
      },
      this);
}

void AppTheme::portalSchemeChanged(std::optional<bool> dark) {
  const bool before = systemPrefersDark();
  portalDark_ = dark;
  if (before != systemPrefersDark() && onSystemChange_) onSystemChange_();
}

void AppTheme::subscribe() {
  if (bus_) {
    // The signal carries the new value: no need to ask again.
    portalSubscription_ = g_dbus_connection_signal_subscribe(
        bus_.get(), kPortalName, kPortalSettings, "SettingChanged", kPortalPath,
        "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
           GVariant* parameters, gpointer self) {
          guardCallback("Following a change of the desktop's colour scheme", [&] {
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
            const gchar* key = nullptr;
            GVariant* value = nullptr;
            g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
            if (std::string_view(key) != "color-scheme") {
              g_variant_unref(value);
              return;
            }
            static_cast<AppTheme*>(self)->portalSchemeChanged(darkFromPortalValue(value));
          });
        },
        this, nullptr);
  }
  if (interfaceSettings_) {
    g_signal_connect(interfaceSettings_.get(), "changed::color-scheme",
                     G_CALLBACK(+[](GSettings*, gchar*, gpointer self) {
                       guardCallback("Following a change of the colour scheme setting", [self] {
                         auto* theme = static_cast<AppTheme*>(self);
                         // Where the portal answers, its own signal follows this change.
                         if (!theme->portalDark_ && theme->onSystemChange_)
                           theme->onSystemChange_();
                       });
                     }),
                     this);
  }
}

void AppTheme::apply(const ThemeConfig& theme, const std::vector<ProfileConfig>& profiles) {
  dark_ = theme.mode == "dark" || (theme.mode != "light" && systemPrefersDark());
  colors_ = dark_ ? theme.colors.dark : theme.colors.light;
  // Every write of this setting makes GTK reload its whole theme, even with the same value.
  auto settings = Gtk::Settings::get_default();
  if (settings->property_gtk_application_prefer_dark_theme().get_value() != dark_)
    settings->property_gtk_application_prefer_dark_theme() = dark_;
  // Rebuilds come with every tile change: re-parse (and restyle the window) only on a change.
  // A tile without a configured profile is drawn in the light primary colour in both modes.
  std::string sheet = css(colors_, dark_ ? Shade::dark : Shade::light) +
                      profileCss(profiles, theme.colors.light.primary);
  if (sheet == loadedCss_) return;
  loadedCss_ = std::move(sheet);
  provider_->load_from_data(loadedCss_);
}

// A configured profile 3 gives "quill-profile-3"; an id that is not in the list gives the shared
// unknown class. profileCss() builds its selectors from the same names, so widgets should take
// their class from here rather than compose it.
std::string profileStyleClass(const std::vector<ProfileConfig>& profiles, std::int64_t profileId) {
  return findProfile(profiles, profileId) ? "quill-profile-" + std::to_string(profileId)
                                          : "quill-profile-unknown";
}

std::string AppTheme::profileCss(const std::vector<ProfileConfig>& profiles, Argb unknown) {
  std::vector<std::pair<std::string, Argb>> styles;
  for (const ProfileConfig& profile : profiles)
    styles.emplace_back(profileStyleClass(profiles, profile.id), colorFromHex(profile.color));
  styles.emplace_back("quill-profile-unknown", unknown);
  std::string sheet = packagedSheet("profiles.css");
  for (const auto& [name, color] : styles) {
    const std::string c = cssColor(color);
    sheet += ".quill-tile." + name + " { border-color: " + cssColor(color, 0.2) + "; }\n" +
             ".quill-tile.current." + name + " { border-color: " + c + "; }\n" + ".quill-tile." +
             name + " .quill-browser-bar { border-bottom: 1px solid " + c + "; }\n" +
             ".quill-profile-swatch." + name + " { background-color: " + c + "; }\n" +
             "button.quill-profile-button." + name + " { background: transparent" +
             "; border: 1px solid " + c + "; }\n" + "button.quill-profile-button." + name +
             ":hover { background: " + cssColor(color, 0.5) + "; }\n" +
             // The chosen profile in solid colour: a tint of it was hard to tell from the rest.
             "button.quill-profile-button.selected." + name +
             ", button.quill-profile-button.selected." + name + ":hover { background: " + c +
             "; border: 2px solid " + c +
             "; color: " + cssColor(readableInk(color, 0xFF000000, 0xFFFFFFFF)) + "; }\n";
  }
  return sheet;
}

std::string AppTheme::paletteCss(const ModeColors& c) {
  const WidgetPalette widgets = widgetPalette(c);
  return defineColor("quill_background", c.background) + defineColor("quill_surface", c.surface) +
         defineColor("quill_surface_soft", c.surfaceSoft) +
         defineColor("quill_surface_base", c.surfaceBase) +
         defineColor("quill_background_soft", c.backgroundSoft) +
         defineColor("quill_border", c.border) + defineColor("quill_accent", c.accent) +
         defineColor("quill_text", c.text) + defineColor("quill_primary", c.primary) +
         defineColor("quill_primary_deep", c.primaryDeep) +
         defineColor("quill_secondary", c.secondary) + defineColor("quill_warning", c.warning) +
         defineColor("quill_widget_surface", widgets.surface) +
         defineColor("quill_widget_text", widgets.text) +
         defineColor("quill_control", widgets.control) +
         defineColor("quill_control_hover", widgets.controlHover) +
         defineColor("quill_control_border", widgets.controlBorder) +
         defineColor("quill_field", widgets.field) + defineColor("quill_checked", widgets.checked) +
         defineColor("quill_on_checked", widgets.onChecked) +
         // GTK's mix() rounds differently: the knob keeps the exact shade it always had.
         defineColor("quill_switch_slider", mixColors(widgets.surface, widgets.text, 0.85));
}

std::string AppTheme::css(const ModeColors& colors, Shade shade) {
  std::string sheet = paletteCss(colors) + packagedSheet("app.css") + packagedSheet("widgets.css");
  if (shade == Shade::dark) sheet += packagedSheet("widgets-dark.css");
  return sheet;
}

}  // namespace quill
