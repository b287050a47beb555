/*
 * Derives what the screens show for a profile from its settings: a colour, an initial and a name.
 * Malformed colours, blank labels and unknown ids each give a fallback instead of an error.
 */
#include "core/config/profile_display.h"

#include <glib.h>

#include <algorithm>

#include "base/utils/text.h"

namespace quill {

Argb colorFromHex(std::string_view text) {
  constexpr Argb kGrey = 0xFF888888;
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Exactly six digits are required, so the short form "#abc" gives grey too.
  if (text.size() != 6 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isxdigit(c); }))
    return kGrey;
  return parseHex(text);
}

std::string profileLabelInitial(std::string_view label) {
  const std::string_view trimmed = trimWhitespace(label);
  if (trimmed.empty()) return "?";
  if (!g_utf8_validate_len(trimmed.data(), trimmed.size(), nullptr))
    return toUpperAscii(trimmed.substr(0, 1));
  const gunichar first = g_utf8_get_char(trimmed.data());
  // Upper case may be longer than one character ("ß" -> "SS"): g_utf8_strup handles that.
  char buffer[8];
  // g_unichar_to_utf8() writes at most 6 bytes and no terminator, hence the length passed on.
  const int length = g_unichar_to_utf8(first, buffer);
  gchar* upper = g_utf8_strup(buffer, length);
  std::string initial = upper;
  g_free(upper);
  return initial;
}

const ProfileConfig* findProfile(const std::vector<ProfileConfig>& profiles, std::int64_t id) {
  auto it = std::find_if(profiles.begin(), profiles.end(),
                         [id](const ProfileConfig& profile) { return profile.id == id; });
  // Points into the caller's vector, so it is valid only until that vector changes or goes away.
  return it == profiles.end() ? nullptr : &*it;
}

std::string profileLabel(const std::vector<ProfileConfig>& profiles, std::int64_t id) {
  const ProfileConfig* profile = findProfile(profiles, id);
  return profile ? profile->label : std::to_string(id);
}

}  // namespace quill
