#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <vector>

#include "core/config/app_config.h"
#include "core/permissions/site_permissions.h"

namespace quill {

// The settings' list of what each profile allowed or denied sites: each answer can be turned
// around or forgotten (the site then asks again).
class SitePermissionsSection : public Gtk::Box {
 public:
  SitePermissionsSection(SitePermissions& permissions, std::vector<ProfileConfig> profiles);
  ~SitePermissionsSection() override;

  // For tests: the rows' texts, "profile · origin · permission · decision".
  std::vector<std::string> rowTexts() const;

 private:
  void rebuild();
  void appendRow(Gtk::Box& list, std::int64_t profileId, const SitePermissionEntry& entry);

  SitePermissions& permissions_;
  std::vector<ProfileConfig> profiles_;
  Observable::ListenerId listener_;
  sigc::connection pendingRebuild_;
  std::vector<std::string> rowTexts_;
};

}  // namespace quill
