#pragma once

#include <string>

#include "core/config/app_config.h"

namespace quill {

// The profile button's tooltip: the profile's name, whether it is private, and its route.
std::string profileButtonTooltip(const ProfileConfig& profile);
// What a failed load's page adds for a profile with a route of its own, so that a proxy that is
// down is not taken for a site that is; empty for the desktop's settings.
std::string routeFailureNote(const ProfileConfig& profile);

}  // namespace quill
