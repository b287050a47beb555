#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/async/task.h"
#include "base/channel/webview_calls.h"
#include "base/utils/observable.h"

namespace quill {

class WebViewHost;

// The "Saved logins" list of the settings: each profile's logins in the keyring (origin and
// user name, never a password), read from the host, with deleting one or all of a profile's.
// What the keyring could not do is kept as a text the list shows.
class SavedLoginsList : public Observable {
 public:
  explicit SavedLoginsList(WebViewHost& host) : host_(host) {}

  // Reads the profiles' logins anew.
  Task<void> load(std::vector<std::int64_t> profileIds);
  // Removes one login of the profile, or all of them, then reads the profile's list again.
  Task<void> remove(std::int64_t profileId, std::optional<SavedLoginEntry> only);

  const std::vector<SavedLoginEntry>& logins(std::int64_t profileId) const;
  // Why the keyring could not answer last ("" when it did).
  const std::string& error() const { return error_; }
  bool loaded() const { return loaded_; }

 private:
  Task<void> loadProfile(std::int64_t profileId);

  WebViewHost& host_;
  std::map<std::int64_t, std::vector<SavedLoginEntry>> logins_;
  std::string error_;
  bool loaded_ = false;
};

}  // namespace quill
