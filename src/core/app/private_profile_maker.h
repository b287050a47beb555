#pragma once

#include <cstdint>
#include <vector>

#include "base/async/task.h"
#include "core/app/settings_writer.h"
#include "core/config/app_config.h"

namespace quill {

// Makes private profiles on the user's word (the tile bar's profile menu, `--private`): a
// profile entry like any other, saved in the settings with "private" set, so the user can rename
// or remove it there.
class PrivateProfileMaker {
 public:
  PrivateProfileMaker(const AppConfig& config, SettingsWriter& writer)
      : config_(config), writer_(writer) {}
  PrivateProfileMaker(const PrivateProfileMaker&) = delete;
  PrivateProfileMaker& operator=(const PrivateProfileMaker&) = delete;

  // Saved and in force once this returns; its id.
  Task<std::int64_t> makeNew();
  // The first private profile, made when there is none.
  Task<std::int64_t> firstOrNew();

  // The entry a new private profile gets beside these: the next id and a label of its own.
  static ProfileConfig nextPrivateProfile(const std::vector<ProfileConfig>& profiles);

 private:
  const AppConfig& config_;
  SettingsWriter& writer_;
};

}  // namespace quill
