#pragma once

#include <optional>
#include <string>

#include "base/channel/profile_id.h"

namespace quill {

// The profile a channel argument names: the default one when the id is missing or no decimal
// number.
inline ProfileId profileIdOrDefault(const std::optional<std::string>& text) {
  return text ? ProfileId::fromText(*text).value_or(ProfileId()) : ProfileId();
}

}  // namespace quill
