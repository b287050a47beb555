#pragma once

#include <gtkmm/cssprovider.h>

#include <string>

#include "core/config/theme_config.h"

namespace quill {

// The app's colours as CSS for the mode in force. "auto" follows the desktop's colour scheme
// (GSettings org.gnome.desktop.interface color-scheme, when that schema exists).
class AppTheme {
 public:
  AppTheme();
  ~AppTheme();

  // Applies the configuration: picks the mode's colours and installs them for the display.
  void apply(const ThemeConfig& theme);
  bool isDark() const { return dark_; }
  const ModeColors& colors() const { return colors_; }

  static bool systemPrefersDark();
  static std::string css(const ModeColors& colors);

 private:
  Glib::RefPtr<Gtk::CssProvider> provider_;
  ModeColors colors_ = ModeColors::lightDefaults();
  bool dark_ = false;
};

// "#rrggbb" or "rgba(...)" for CSS.
std::string cssColor(Argb color, double opacity = 1.0);

}  // namespace quill
