#pragma once

#include <string>

#include "core/config/theme_config.h"

namespace quill {

// The downloads list and the question a tile asks in its own area, in the mode's colours.
std::string downloadsCss(const ModeColors& colors);

}  // namespace quill
