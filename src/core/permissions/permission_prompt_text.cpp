#include "core/permissions/permission_prompt_text.h"

#include "base/utils/text.h"
#include "core/permissions/site_permission.h"

namespace quill {

PermissionPromptText permissionPromptText(const PendingPermission& pending,
                                          std::string_view profileLabel) {
  std::string asked;
  for (const std::string& permission : pending.permissions)
    asked += (asked.empty() ? "" : " and ") + permissionPhrase(permission);
  // A page names its own origin and the user the profile: both are cut to fit the bar.
  return {displayableText(pending.origin, 80) + " wants to " + asked,
          "In profile " + displayableText(profileLabel, 40)};
}

}  // namespace quill
