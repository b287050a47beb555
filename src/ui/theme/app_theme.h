#pragma once

#include <gtkmm/cssprovider.h>

#include <gio/gio.h>

#include <functional>
#include <string>

#include "core/config/theme_config.h"

namespace quill {

// The app's colours as CSS for the mode in force. "auto" follows the desktop's colour scheme:
// the desktop portal's org.freedesktop.appearance color-scheme, else GSettings
// org.gnome.desktop.interface color-scheme, else light.
class AppTheme {
 public:
  // `onSystemChange` runs when the desktop switches between light and dark.
  explicit AppTheme(std::function<void()> onSystemChange = {});
  ~AppTheme();

  // Applies the configuration: picks the mode's colours and installs them for the display.
  void apply(const ThemeConfig& theme);
  bool isDark() const { return dark_; }
  const ModeColors& colors() const { return colors_; }

  bool systemPrefersDark() const { return systemDark_; }
  static std::string css(const ModeColors& colors);

 private:
  void readSystemScheme();
  void systemSchemeChanged();
  void subscribe();

  Glib::RefPtr<Gtk::CssProvider> provider_;
  std::string loadedCss_;
  std::function<void()> onSystemChange_;
  bool systemDark_ = false;
  GDBusConnection* bus_ = nullptr;
  guint portalSubscription_ = 0;
  GSettings* interfaceSettings_ = nullptr;
  ModeColors colors_ = ModeColors::lightDefaults();
  bool dark_ = false;
};

// "#rrggbb" or "rgba(...)" for CSS.
std::string cssColor(Argb color, double opacity = 1.0);

}  // namespace quill
