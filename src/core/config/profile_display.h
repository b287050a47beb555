#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/app_config.h"
#include "core/config/theme_config.h"

namespace quill {

// A profile colour text ("#RRGGBB" or "RRGGBB") as an opaque colour; anything else is grey.
Argb colorFromHex(std::string_view text);
// The trimmed label's first character (a code point) in upper case, or "?".
std::string profileLabelInitial(std::string_view label);
const ProfileConfig* findProfile(const std::vector<ProfileConfig>& profiles, std::int64_t id);
// What the screens call the profile: its label, or its number when it is not configured.
std::string profileLabel(const std::vector<ProfileConfig>& profiles, std::int64_t id);

}  // namespace quill
