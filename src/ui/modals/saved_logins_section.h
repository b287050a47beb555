#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/saved_logins_list.h"
#include "core/config/app_config.h"

namespace quill {

// The settings' "Saved logins": per profile, each login kept in the desktop's keyring (its
// origin and user name) with a button that deletes it, and "Delete all" for the profile.
class SavedLoginsSection : public Gtk::Box {
 public:
  SavedLoginsSection(WebViewHost& host, std::vector<ProfileConfig> profiles);
  ~SavedLoginsSection() override;

  // For tests: the rows' texts, "profile · origin · user".
  const std::vector<std::string>& rowTexts() const { return rowTexts_; }
  // Deletes the row's login, or all of the profile's.
  void deleteRow(std::size_t index);
  void deleteAll(std::int64_t profileId);
  SavedLoginsList& list() { return list_; }

 private:
  void rebuild();

  SavedLoginsList list_;
  std::vector<ProfileConfig> profiles_;
  Observable::ListenerId listener_;
  sigc::connection pendingRebuild_;
  std::vector<std::string> rowTexts_;
  std::vector<std::pair<std::int64_t, SavedLoginEntry>> rows_;
};

}  // namespace quill
