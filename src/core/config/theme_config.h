#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/utils/json.h"

namespace quill {

// An opaque colour as 0xAARRGGBB.
using Argb = std::uint32_t;

// "#rrggbb" or "rrggbb" (six code points, hexadecimal) as an opaque colour; anything else is
// opaque black.
Argb parseHex(std::string_view text);

struct ModeColors {
  Argb background;
  Argb surface;
  Argb surfaceSoft;
  Argb surfaceBase;
  Argb backgroundSoft;
  Argb border;
  Argb accent;
  Argb text;
  Argb primary;
  Argb primaryDeep;
  Argb secondary;
  Argb warning;

  static ModeColors lightDefaults();
  static ModeColors darkDefaults();
  // Missing or null keys take the fallback's colour.
  static ModeColors fromJson(const Json& object, const ModeColors& fallback,
                             const std::string& keyPath = "theme.colors");
  bool operator==(const ModeColors&) const = default;
};

struct ThemeColorsConfig {
  ModeColors light = ModeColors::lightDefaults();
  ModeColors dark = ModeColors::darkDefaults();

  static ThemeColorsConfig fromJson(const Json& object,
                                    const std::string& keyPath = "theme.colors");
  bool operator==(const ThemeColorsConfig&) const = default;
};

struct ThemeConfig {
  std::string mode = "auto";  // "light", "dark" or "auto"
  ThemeColorsConfig colors;

  // Takes any JSON value: a mode name, an object with "mode" and "colors", or anything else.
  static ThemeConfig fromJson(const Json& value);
  bool operator==(const ThemeConfig&) const = default;
};

}  // namespace quill
