#pragma once

#include <string>
#include <string_view>

#include "core/permissions/site_permissions.h"

namespace quill {

// What the tile's prompt says: the question, and the profile it is asked in.
struct PermissionPromptText {
  std::string question;
  std::string detail;
};
PermissionPromptText permissionPromptText(const PendingPermission& pending,
                                          std::string_view profileLabel);

}  // namespace quill
