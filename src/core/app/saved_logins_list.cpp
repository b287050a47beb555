/*
 * Caches saved logins by profile id and tells listeners when a load or removal has ended. Profiles
 * are read one after another, each reply replacing that profile's cached list.
 */
#include "core/app/saved_logins_list.h"

#include "core/webview/webview_host.h"

namespace quill {

Task<void> SavedLoginsList::load(std::vector<std::int64_t> profileIds) {
  error_.clear();
  for (std::int64_t profileId : profileIds) co_await loadProfile(profileId);
  loaded_ = true;
  notifyListeners();
}

Task<void> SavedLoginsList::loadProfile(std::int64_t profileId) {
  SavedLoginsReply reply = co_await host_.listSavedLogins(ProfileId(profileId));
  // Only a failure is written, so a later profile's success does not wipe an earlier error, nor
  // the deletion's error set in remove().
  if (!reply.error.empty()) error_ = reply.error;
  logins_[profileId] = std::move(reply.logins);
}

Task<void> SavedLoginsList::remove(std::int64_t profileId, std::optional<SavedLoginEntry> only) {
  const SavedLoginsReply reply =
      co_await host_.deleteSavedLogins(ProfileId(profileId), std::move(only));
  error_ = reply.error;
  co_await loadProfile(profileId);
  notifyListeners();
}

const std::vector<SavedLoginEntry>& SavedLoginsList::logins(std::int64_t profileId) const {
  // Static, so the returned reference outlives the call.
  static const std::vector<SavedLoginEntry> none;
  auto found = logins_.find(profileId);
  return found == logins_.end() ? none : found->second;
}

}  // namespace quill
