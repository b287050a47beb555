/*
 * Turns the theme setting into a mode and two colour sets. ThemeConfig::fromJson() reads the mode
 * and passes "colors" on to ThemeColorsConfig, which reads light and dark independently through
 * ModeColors::fromJson(). Colours start from the defaults of their set, so a partial theme still
 * comes out complete. Malformed colour text becomes opaque black, not the default.
 */
#include "core/config/theme_config.h"

#include <array>

#include "base/utils/text.h"
#include "core/config/json_fields.h"

namespace quill {
namespace {

constexpr Argb kOpaqueBlack = 0xFF000000;

// "Dark" gives "dark"; an unknown word such as "blue" gives "auto".
std::string knownModeOrAuto(std::string_view text) {
  std::string mode = toLowerUnicode(text);
  return mode == "light" || mode == "dark" || mode == "auto" ? mode : "auto";
}

using ColorMember = Argb ModeColors::*;
// Maps a settings key to its field. A new colour needs a row here and a larger array size, or its
// key would be ignored and the fallback kept.
constexpr std::array<std::pair<const char*, ColorMember>, 12> kColorKeys{{
    {"background", &ModeColors::background},
    {"surface", &ModeColors::surface},
    {"surfaceSoft", &ModeColors::surfaceSoft},
    {"surfaceBase", &ModeColors::surfaceBase},
    {"backgroundSoft", &ModeColors::backgroundSoft},
    {"border", &ModeColors::border},
    {"accent", &ModeColors::accent},
    {"text", &ModeColors::text},
    {"primary", &ModeColors::primary},
    {"primaryDeep", &ModeColors::primaryDeep},
    {"secondary", &ModeColors::secondary},
    {"warning", &ModeColors::warning},
}};

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Argb parseHex(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Six hexadecimal digits are six bytes; any other six code points are not a colour.
  if (text.size() != 6) return kOpaqueBlack;
  Argb rgb = 0;
  for (char c : text) {
    const int digit = hexDigitValue(c);
    if (digit < 0) return kOpaqueBlack;
    // Earlier digits move up four bits: "2b" goes from 0x2 to 0x2B. Six digits fill the low 24
    // bits, which leaves the top byte clear for the opaque alpha added below.
    rgb = (rgb << 4) | static_cast<Argb>(digit);
  }
  return 0xFF000000 | rgb;
}

ModeColors ModeColors::lightDefaults() {
  // The values follow the declaration order of the fields, background first and warning last. The
  // fields share one type, so reordering them would still compile but mix up the colours.
  return {0xFFF7F9FB, 0xFFFFFFFF, 0xFFF1F5F8, 0xFFE6EDF2, 0xFFF1F5F8, 0xFFE0E8EF,
          0xFFFFFFFF, 0xFF0F1B24, 0xFF2BB7A7, 0xFF1A8F86, 0xFFF4B73A, 0xFFE8A317};
}

ModeColors ModeColors::darkDefaults() {
  return {0xFF0F1B24, 0xFF1A2D3A, 0xFF1E3344, 0xFF15272F, 0xFF15262F, 0xFF2A4050,
          0xFF1E3444, 0xFFF7F9FB, 0xFF2BB7A7, 0xFF1A8F86, 0xFFF4B73A, 0xFFF4A62A};
}

ModeColors ModeColors::fromJson(const Json& object, const ModeColors& fallback,
                                const std::string& keyPath) {
  const JsonFields fields(object, keyPath);
  ModeColors colors = fallback;
  for (const auto& [key, member] : kColorKeys) {
    if (auto text = fields.text(key)) colors.*member = parseHex(*text);
  }
  return colors;
}

ThemeColorsConfig ThemeColorsConfig::fromJson(const Json& object, const std::string& keyPath) {
  const JsonFields fields(object, keyPath);
  ThemeColorsConfig config;
  if (const Json* light = fields.object("light"))
    config.light = ModeColors::fromJson(*light, ModeColors::lightDefaults(), keyPath + ".light");
  if (const Json* dark = fields.object("dark"))
    config.dark = ModeColors::fromJson(*dark, ModeColors::darkDefaults(), keyPath + ".dark");
  return config;
}

ThemeConfig ThemeConfig::fromJson(const Json& value) {
  ThemeConfig config;
  // The short form names a mode and keeps the default colours; a number, list or null falls
  // through to the full defaults.
  if (value.is_string()) {
    config.mode = knownModeOrAuto(value.get<std::string>());
  } else if (value.is_object()) {
    const JsonFields fields(value, "theme");
    if (auto mode = fields.text("mode")) config.mode = knownModeOrAuto(*mode);
    if (const Json* colors = fields.object("colors"))
      config.colors = ThemeColorsConfig::fromJson(*colors);
  }
  return config;
}

}  // namespace quill
