/*
 * Builds the entry for a new private profile and saves it by way of the settings writer. A request
 * for a new profile sends a complete settings draft with the entry added at the end, then checks
 * that the configuration took it before handing out the id. A request for any private profile
 * takes the first one in the list and goes through that same path only when there is none.
 */
#include "core/app/private_profile_maker.h"

#include <glib/gi18n.h>
#include <algorithm>
#include <stdexcept>

#include "base/utils/debug_log.h"
#include "base/utils/text_with.h"

namespace quill {
namespace {

constexpr const char* kPrivateColor = "#5E35B1";

bool labelTaken(const std::vector<ProfileConfig>& profiles, const std::string& label) {
  return std::any_of(profiles.begin(), profiles.end(),
                     [&](const ProfileConfig& profile) { return profile.label == label; });
}

}  // namespace

ProfileConfig PrivateProfileMaker::nextPrivateProfile(const std::vector<ProfileConfig>& profiles) {
  ProfileConfig profile;
  profile.id = 1;
  // Ids 1 and 4 give 5, so gaps are not filled; an empty list gives 1.
  for (const ProfileConfig& existing : profiles) profile.id = std::max(profile.id, existing.id + 1);
  profile.label = _("Private");
  // The first repeat is numbered 2: "Private", then "Private 2".
  for (int number = 2; labelTaken(profiles, profile.label); ++number)
    profile.label = textWith(_("Private %d"), number);
  profile.color = kPrivateColor;
  profile.isPrivate = true;
  return profile;
}

Task<std::int64_t> PrivateProfileMaker::makeNew() {
  SettingsDraft draft;
  draft.themeMode = config_.theme.mode;
  draft.tiles = config_.layout.tiles;
  draft.profiles = config_.profiles;
  draft.searchUrl = config_.search.url;
  draft.shareHistory = config_.history.shareAcrossProfiles;
  draft.shareBookmarks = config_.bookmarks.shareAcrossProfiles;
  const ProfileConfig made = nextPrivateProfile(config_.profiles);
  draft.profiles.push_back(made);
  co_await writer_.saveFromDialog(std::move(draft));
  // config_ is read again after the save, so callers get only an id that is in force.
  if (!config_.isPrivateProfile(made.id))
    throw std::runtime_error("the settings did not take the new private profile");
  debugLog("Profile: made private profile " + std::to_string(made.id));
  co_return made.id;
}

Task<std::int64_t> PrivateProfileMaker::firstOrNew() {
  for (const ProfileConfig& profile : config_.profiles) {
    if (profile.isPrivate) co_return profile.id;
  }
  co_return co_await makeNew();
}

}  // namespace quill
