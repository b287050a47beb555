#pragma once

#include <webkit/webkit.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/channel/profile_id.h"
#include "base/channel/webview_calls.h"
#include "base/utils/gobject_ptr.h"
#include "host/host_log.h"

namespace quill {

// A name-based (version 5, SHA-1) UUID of RFC 4122.
std::array<std::uint8_t, 16> uuidV5(const std::array<std::uint8_t, 16>& nameSpace,
                                    const std::string& name);
// Upper-case hyphenated text form.
std::string uuidText(const std::array<std::uint8_t, 16>& uuid);
// The store identifier of a profile id (1 -> E096FA75-...), named from its decimal text.
std::string profileStoreId(ProfileId profileId);

// One network session per profile id: persistent, in directories named by the profile's store
// identifier under $XDG_DATA_HOME and $XDG_CACHE_HOME, or ephemeral for a private profile. Never
// the default session, which other programs share. Each goes the route of its profile.
class ProfileSessions {
 public:
  explicit ProfileSessions(const HostLog& log) : log_(log) {}
  ProfileSessions(const ProfileSessions&) = delete;
  ProfileSessions& operator=(const ProfileSessions&) = delete;

  // Called with each session this creates (replacements included), before it is used.
  void setSessionCreated(std::function<void(WebKitNetworkSession*)> created) {
    sessionCreated_ = std::move(created);
  }
  // What each profile is. A route that changed is applied to the live session at once; a profile
  // that became private (or stopped being) gets a session of its kind for its next views, and is
  // answered so that its live views can move to it.
  std::vector<ProfileId> setProfiles(const std::vector<ProfileName>& profiles);
  WebKitNetworkSession* sessionFor(ProfileId profileId);
  // What the app said of the profile; a profile it has not named goes the desktop's way.
  bool isPrivate(ProfileId profileId) const;
  ProxyRoute routeOf(ProfileId profileId) const;
  // The session for profiles that are not configured any more ("default" directories).
  WebKitNetworkSession* defaultSession();
  // A fresh session on the same directories: WebKit cannot forget a password otherwise.
  WebKitNetworkSession* replace(ProfileId profileId);
  std::vector<ProfileId> knownProfileIds() const;
  // Store identifiers found on disk (profiles used in earlier runs included).
  std::vector<std::string> storeIdsOnDisk() const;
  // A session for a store directory found on disk, without a profile id.
  WebKitNetworkSession* sessionForStoreId(const std::string& storeId);

  static std::string dataDirectory(const std::string& storeId);
  static std::string cacheDirectory(const std::string& storeId);

 private:
  GObjectPtr<WebKitNetworkSession> create(const std::string& storeId);
  GObjectPtr<WebKitNetworkSession> createEphemeral();
  void applyRoute(WebKitNetworkSession* session, ProfileId profileId) const;
  static void enableFavicons(WebKitNetworkSession* session);

  const HostLog& log_;
  std::function<void(WebKitNetworkSession*)> sessionCreated_;
  // Borrowed from byStoreId_, which holds the references.
  std::map<ProfileId, WebKitNetworkSession*> byProfile_;
  std::map<std::string, GObjectPtr<WebKitNetworkSession>> byStoreId_;
  std::map<ProfileId, GObjectPtr<WebKitNetworkSession>> ephemeral_;
  std::map<ProfileId, ProfileName> profiles_;
};

}  // namespace quill
