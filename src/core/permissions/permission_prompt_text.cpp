#include "core/permissions/permission_prompt_text.h"

#include <glib/gi18n.h>

#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "core/permissions/site_permission.h"

namespace quill {

PermissionPromptText permissionPromptText(const PendingPermission& pending,
                                          std::string_view profileLabel) {
  std::string asked;
  for (const std::string& permission : pending.permissions)
    // Translators: joins the last two of the things a site asks for.
    asked += (asked.empty() ? "" : _(" and ")) + permissionPhrase(permission);
  // A page names its own origin and the user the profile: both are cut to fit the bar.
  return {textWith(_("%s wants to %s"), displayableText(pending.origin, 80), asked),
          textWith(_("In profile %s"), displayableText(profileLabel, 40))};
}

}  // namespace quill
