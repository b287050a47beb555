#include "ui/theme/app_theme.h"

#include <gio/gio.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <charconv>
#include <optional>
#include <string_view>

#include "core/async/guarded_callback.h"
#include "core/config/profile_display.h"
#include "core/config/widget_palette.h"
#include "core/utils/debug_log.h"
#include "ui/downloads/downloads_style.h"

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

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
// Nothing waits for the answer; a portal started on demand may take a while.
constexpr int kPortalTimeoutMs = 10'000;

// The portal wraps the value in one or two variants; 1 means "prefer dark".
std::optional<bool> darkFromPortalValue(GVariant* value) {
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  if (!value) return std::nullopt;
  std::optional<bool> dark;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) dark = g_variant_get_uint32(value) == 1;
  g_variant_unref(value);
  return dark;
}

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

// GTK's own widgets in the app's colours, scoped to the app's windows. Both modes get the
// selected and checked states (the GTK theme's barely differ from the unselected ones); the
// dark mode also replaces the GTK theme's greys with the app's navy.
std::string widgetCss(const ModeColors& colors, bool dark) {
  const WidgetPalette p = widgetPalette(colors);
  const std::string checked = cssColor(p.checked);
  const std::string onChecked = cssColor(p.onChecked);
  std::string sheet =
      "window.quill button.toggle { background-image: none; box-shadow: none; background-color: " +
      cssColor(p.control) + "; color: " + cssColor(p.text) +
      "; border-color: " + cssColor(p.controlBorder) +
      "; }\n"
      "window.quill button.toggle:hover { background-color: " +
      cssColor(p.controlHover) +
      "; }\n"
      // A menu button without a frame (the downloads button) stays flat like its neighbours.
      "window.quill button.toggle.flat:not(:checked) { background-color: transparent; "
      "border-color: transparent; }\n"
      "window.quill button.toggle.flat:not(:checked):hover { background-color: " +
      cssColor(p.controlHover) +
      "; }\n"
      "window.quill button.toggle:checked { background-color: " +
      checked + "; color: " + onChecked + "; border-color: " + checked +
      "; }\n"
      // The suggested answer in the app's accent, as the checked toggles beside it.
      "window.quill button.suggested-action { background-image: none; background-color: " +
      checked + "; color: " + onChecked + "; border-color: " + checked +
      "; }\n"
      "window.quill button.suggested-action:hover { background-image: image(alpha(currentColor, "
      "0.1)); }\n"
      "window.quill button.suggested-action:active { background-image: image(alpha(currentColor, "
      "0.2)); }\n"
      "window.quill check:checked, window.quill radio:checked { background-image: none; "
      "background-color: " +
      checked + "; color: " + onChecked + "; border-color: " + checked +
      "; }\n"
      "window.quill switch:checked { background-color: " +
      checked + "; color: " + onChecked + "; border-color: " + checked +
      "; }\n"
      "window.quill text > selection, window.quill label > selection { background-color: " +
      checked + "; color: " + onChecked +
      "; }\n"
      ".quill-suggestion.highlighted { background-color: " +
      checked + "; color: " + onChecked + "; border-radius: 6px; font-weight: 600; }\n";
  if (!dark) return sheet;
  const std::string text = cssColor(p.text);
  const std::string border = cssColor(p.controlBorder);
  const std::string control = cssColor(p.control);
  const std::string hover = cssColor(p.controlHover);
  const std::string field = cssColor(p.field);
  const std::string surface = cssColor(p.surface);
  return sheet +
         // Unqualified "button" first: flat buttons, window controls and the action buttons below
         // are more specific and win.
         "window.quill button { background-image: none; box-shadow: none; background-color: " +
         control + "; color: " + text + "; border-color: " + border +
         "; }\n"
         "window.quill button:hover { background-color: " +
         hover +
         "; }\n"
         "window.quill button:active { background-color: " +
         border +
         "; }\n"
         "window.quill button:disabled { background-color: " +
         cssColor(p.surface) + "; color: " + cssColor(p.text, 0.45) +
         "; }\n"
         "window.quill button.flat, window.quill windowcontrols button { background-color: "
         "transparent; border-color: transparent; }\n"
         "window.quill button.flat:hover, window.quill windowcontrols button:hover { "
         "background-color: " +
         hover +
         "; }\n"
         // Again after the dark mode's buttons, which would otherwise grey it.
         "window.quill button.suggested-action { background-color: " +
         checked + "; color: " + onChecked + "; border-color: " + checked +
         "; }\n"
         // The GTK theme's red, repeated: the rule above would otherwise grey it.
         "window.quill button.destructive-action { background-color: #c01c28; color: #ffffff; "
         "border-color: #a51d2d; }\n"
         "window.quill button.destructive-action:hover { background-color: #a51d2d; }\n"
         "window.quill button.destructive-action:disabled { background-color: " +
         surface + "; color: " + cssColor(p.text, 0.45) + "; border-color: " + border +
         "; }\n"
         "window.quill entry, window.quill spinbutton { background-image: none; "
         "background-color: " +
         field + "; color: " + text + "; border-color: " + border +
         "; }\n"
         "window.quill entry:focus-within, window.quill spinbutton:focus-within { outline-color: " +
         cssColor(p.checked, 0.7) +
         "; }\n"
         "window.quill entry > image { color: " +
         cssColor(p.text, 0.7) +
         "; }\n"
         "window.quill entry > text > block-cursor { background-color: " +
         text + "; color: " + field +
         "; }\n"
         "window.quill popover.background > contents, window.quill popover.background > arrow { "
         "background-color: " +
         surface + "; color: " + text + "; border-color: " + border +
         "; }\n"
         "window.quill popover row:hover { background-color: " +
         hover +
         "; }\n"
         "window.quill check, window.quill radio { background-image: none; background-color: " +
         field + "; border-color: " + border +
         "; }\n"
         "window.quill switch { background-color: " +
         control + "; border-color: " + border +
         "; }\n"
         "window.quill switch > slider { background-image: none; background-color: " +
         cssColor(mixColors(p.surface, p.text, 0.85)) + "; border-color: " + border +
         "; }\n"
         "window.quill separator { background-color: " +
         cssColor(colors.border) + "; }\n";
}

}  // namespace

AppTheme::AppTheme(std::function<void()> onSystemChange, GDBusConnection* bus)
    : provider_(Gtk::CssProvider::create()), onSystemChange_(std::move(onSystemChange)) {
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider_,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The application's own connection: without a session bus, asking for one again would run
  // another failing bus launcher at every start.
  if (!bus) {
    GApplication* application = g_application_get_default();
    bus = application ? g_application_get_dbus_connection(application) : nullptr;
  }
  if (bus) bus_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
  interfaceSettings_.reset(interfaceSettingsIfInstalled());
  subscribe();
  askPortal();
}

AppTheme::~AppTheme() {
  g_cancellable_cancel(portalQuery_.get());
  if (portalSubscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), portalSubscription_);
  if (interfaceSettings_) g_signal_handlers_disconnect_by_data(interfaceSettings_.get(), this);
  Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), provider_);
}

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
  if (!dark) return;
  const bool before = systemPrefersDark();
  portalDark_ = dark;
  if (before != *dark && onSystemChange_) onSystemChange_();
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
  std::string sheet =
      css(colors_) + widgetCss(colors_, dark_) + profileCss(profiles, theme.colors.light.primary);
  if (sheet == loadedCss_) return;
  loadedCss_ = std::move(sheet);
  provider_->load_from_data(loadedCss_);
}

std::string profileStyleClass(const std::vector<ProfileConfig>& profiles, std::int64_t profileId) {
  return findProfile(profiles, profileId) ? "quill-profile-" + std::to_string(profileId)
                                          : "quill-profile-unknown";
}

std::string AppTheme::profileCss(const std::vector<ProfileConfig>& profiles, Argb unknown) {
  std::vector<std::pair<std::string, Argb>> styles;
  for (const ProfileConfig& profile : profiles)
    styles.emplace_back(profileStyleClass(profiles, profile.id), colorFromHex(profile.color));
  styles.emplace_back("quill-profile-unknown", unknown);
  std::string sheet =
      "button.quill-profile-button { min-width: 28px; min-height: 28px; padding: 0; border-radius: "
      "6px; "
      "font-weight: normal; color: alpha(currentColor, 0.6); }\n"
      "button.quill-profile-button.selected { font-weight: bold; }\n"
      ".quill-profile-swatch { border-radius: 3px; }\n";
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

std::string AppTheme::css(const ModeColors& c) {
  const WidgetPalette palette = widgetPalette(c);
  const std::string text = cssColor(c.text);
  const std::string muted = cssColor(c.text, 0.6);
  return
      // A 200 ms fade when the colours change.
      "* { transition: background-color 200ms, color 200ms, border-color 200ms; }\n"
      "window.quill, .quill-root { background-color: " +
      cssColor(c.background) + "; color: " + text +
      "; }\n"
      ".quill-top-bar { background-color: " +
      cssColor(c.backgroundSoft) + "; border-bottom: 1px solid " + cssColor(c.border) +
      "; min-height: 32px; }\n"
      ".quill-title-tab { background-color: " +
      cssColor(c.accent) +
      "; border-radius: 8px 8px 0 0; "
      "padding: 4px 12px; font-size: 12pt; }\n"
      ".quill-icon-button { min-width: 28px; min-height: 28px; padding: 0; color: " +
      text +
      "; }\n"
      ".quill-update, window.quill button.quill-update { color: " +
      cssColor(c.warning) +
      "; }\n"
      ".quill-show-bars { background-color: " +
      cssColor(c.surface) + "; border: 1px solid " + cssColor(c.surfaceBase) +
      "; border-radius: 8px; }\n"
      ".quill-welcome { background-image: linear-gradient(135deg, " +
      cssColor(c.backgroundSoft) + ", " + cssColor(c.background) +
      "); }\n"
      ".quill-tile { border-radius: 10px; border-width: 3px; border-style: solid; }\n"
      ".quill-tile.blank { background-color: " +
      cssColor(c.surface) +
      "; }\n"
      ".quill-tile.active { background-color: " +
      cssColor(c.background) +
      "; }\n"
      ".quill-tile.inactive { background-color: " +
      cssColor(c.surfaceSoft) +
      "; }\n"
      ".quill-browser-bar { background-color: " +
      cssColor(c.surface) +
      "; min-height: 36px; }\n"
      // The find bar continues the tile's bar; the zoom level reads like the bar's buttons.
      ".quill-find-bar { background-color: " +
      cssColor(c.surface) +
      "; padding-top: 2px; }\n"
      ".quill-zoom-level { min-height: 24px; padding: 0 6px; font-size: 9pt; color: " +
      text +
      "; }\n"
      // A page's element in full screen: nothing of the tile's frame around it.
      ".quill-tile.page-full-screen { border-width: 0; border-radius: 0; }\n"
      ".quill-muted { color: " +
      muted +
      "; }\n"
      ".quill-hotkey-row { border-radius: 8px; padding: 2px 0; transition: background-color 140ms "
      "ease-out; }\n"
      ".quill-hotkey-row:hover { background-color: " +
      cssColor(c.surfaceBase, 0.6) +
      "; }\n"
      ".quill-error-title { color: " +
      cssColor(c.primaryDeep) +
      "; font-weight: bold; font-size: 16pt; }\n"
      ".quill-toast { background-color: " +
      cssColor(c.surface) + "; border: 1px solid " + cssColor(c.primary) +
      "; border-radius: 14px; padding: 8px 12px; box-shadow: 0 4px 16px rgba(0,0,0,0.25); }\n"
      ".quill-toast .undo { color: " +
      cssColor(c.primary) + "; background-color: " + cssColor(c.primary, 0.12) +
      "; }\n"
      ".quill-dialog-layer { background-color: rgba(0,0,0,0.95); }\n"
      ".quill-dialog { background-color: " +
      cssColor(c.surface) + "; border: 1px solid " + cssColor(c.surfaceBase) +
      "; border-radius: 12px; padding: 20px; }\n"
      ".quill-section { color: " +
      cssColor(c.primaryDeep) +
      "; font-weight: bold; }\n"
      ".quill-tile-prompt { background-color: " +
      cssColor(c.backgroundSoft) + "; border-bottom: 1px solid " + cssColor(c.border) +
      "; color: " + cssColor(c.text) +
      "; padding: 6px 4px 6px 12px; }\n"
      ".quill-tile-prompt-message { font-weight: 600; }\n"
      ".quill-save-notice { background-color: " +
      cssColor(c.backgroundSoft) + "; border-bottom: 2px solid " + cssColor(c.warning) +
      "; color: " + cssColor(c.text) +
      "; padding: 6px 4px 6px 12px; }\n"
      ".quill-save-notice-icon { color: " +
      cssColor(c.warning) +
      "; }\n"
      // The accent the toggles use, with its readable ink: a tint with the deep primary was
      // hard to read on the dark bar.
      ".quill-badge { background-color: " +
      cssColor(palette.checked) + "; color: " + cssColor(palette.onChecked) +
      "; border-radius: 9px; padding: 0 6px; min-width: 8px; font-size: 9pt; font-weight: bold; "
      "}\n"
      ".quill-drag-preview { background-color: " +
      cssColor(c.surface) + "; border: 2px solid " + cssColor(c.primary) +
      "; border-radius: 10px; font-size: 14pt; font-weight: 600; }\n"
      ".quill-link-target { background-color: " +
      cssColor(c.surface) + "; color: " + text + "; border: 1px solid " + cssColor(c.surfaceBase) +
      "; border-radius: 0 6px 0 0; padding: 2px 8px; font-size: 9pt; }\n" + downloadsCss(c);
}

}  // namespace quill
