#pragma once

#include <gtkmm/cssprovider.h>

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/utils/gobject_ptr.h"
#include "core/config/app_config.h"
#include "core/config/theme_config.h"

namespace quill {

// The app's colours as CSS for the mode in force. "auto" follows the desktop's colour scheme:
// the desktop portal's org.freedesktop.appearance color-scheme, else (no portal, or one with no
// preference) GSettings org.gnome.desktop.interface color-scheme, else light.
class AppTheme {
 public:
  // `onSystemChange` runs when the desktop switches between light and dark. `bus` is the session
  // bus to ask the portal on; by default the application's.
  explicit AppTheme(std::function<void()> onSystemChange = {}, GDBusConnection* bus = nullptr);
  ~AppTheme();

  // Applies the configuration: picks the mode's colours and installs them, with each profile's
  // colours for tile frames and profile buttons, for the display.
  void apply(const ThemeConfig& theme, const std::vector<ProfileConfig>& profiles);
  bool isDark() const { return dark_; }
  const ModeColors& colors() const { return colors_; }

  bool systemPrefersDark() const;
  // The dark mode also recolours the GTK theme's greys.
  enum class Shade { light, dark };
  // `@define-color` lines naming the mode's colours, which the packaged sheets use.
  static std::string paletteCss(const ModeColors& colors);
  // The palette, then the packaged sheets for the shade.
  static std::string css(const ModeColors& colors, Shade shade = Shade::light);
  // Rules for the classes profileStyleClass() names; `unknown` colours a profile not configured.
  static std::string profileCss(const std::vector<ProfileConfig>& profiles, Argb unknown);

 private:
  void askPortal();
  void portalSchemeChanged(std::optional<bool> dark);
  void subscribe();

  Glib::RefPtr<Gtk::CssProvider> provider_;
  std::string loadedCss_;
  std::function<void()> onSystemChange_;
  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> portalQuery_;
  guint portalSubscription_ = 0;
  // What the portal said last; nothing until it answers or while it has no preference.
  std::optional<bool> portalDark_;
  GObjectPtr<GSettings> interfaceSettings_;
  ModeColors colors_ = ModeColors::lightDefaults();
  bool dark_ = false;
};

// The style class that gives a widget its profile's colours (see AppTheme::profileCss).
std::string profileStyleClass(const std::vector<ProfileConfig>& profiles, std::int64_t profileId);

// "#rrggbb" or "rgba(...)" for CSS.
std::string cssColor(Argb color, double opacity = 1.0);

}  // namespace quill
