#pragma once

#include <optional>
#include <string>

namespace quill {

// The URI as WebKit would name it, for comparing two addresses; nothing when it does not parse.
std::optional<std::string> normalisedUri(const std::string& text);

}  // namespace quill
