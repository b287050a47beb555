/*
 * Gives each profile a WebKit network session and keeps it on the profile's proxy route.
 * sessionFor looks in byProfile_ first; on a miss it makes an ephemeral session for a private
 * profile, or goes through the profile's store id to a session on disk. byStoreId_ and ephemeral_
 * own the sessions and byProfile_ only borrows them, so whoever drops an owner must renew the
 * borrowed pointer too. setProfiles has to name a profile before sessionFor is called for it, or
 * it is treated as a persistent one on the default route.
 */
#include "host/profile_sessions.h"

#include <glib.h>

#include <cstdlib>
#include <filesystem>

namespace quill {
namespace {

// Part of the input of every profile's store id: changing one byte renames all profile
// directories, and data kept under the old names is no longer found.
constexpr std::array<std::uint8_t, 16> kProfileNamespace = {
    0x62, 0x72, 0x6F, 0x77, 0x73, 0x65, 0x72, 0x2D, 0x70, 0x72, 0x6F, 0x66, 0x69, 0x6C, 0x65, 0x00};
constexpr const char* kDefaultStoreId = "default";
// No proxy of that protocol exists, so every connection fails before it is tried: a profile
// whose route could not be read goes nowhere rather than directly.
constexpr const char* kNowhereProxy = "refused://0.0.0.0:1";

// A variable that is set but empty counts as unset. With HOME at /home/a and no XDG_DATA_HOME, the
// data directory becomes /home/a/.local/share; GLib's own lookup serves only when HOME is missing
// or empty.
std::string xdgDirectory(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value && *value) return value;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : g_get_home_dir()) + "/" + fallbackUnderHome;
}

}  // namespace

// Hashes the namespace bytes followed by the name, so equal input gives the same UUID in every
// run. SHA-1 yields 20 bytes, of which the first 16 are kept.
std::array<std::uint8_t, 16> uuidV5(const std::array<std::uint8_t, 16>& nameSpace,
                                    const std::string& name) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA1);
  g_checksum_update(checksum, nameSpace.data(), nameSpace.size());
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(name.data()),
                    static_cast<gssize>(name.size()));
  std::uint8_t digest[20];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  std::array<std::uint8_t, 16> uuid;
  std::copy(digest, digest + 16, uuid.begin());
  // The upper four bits become the version, 5, and the lower four stay: 0xE3 turns into 0x53.
  uuid[6] = static_cast<std::uint8_t>(0x50 | (uuid[6] & 0x0F));
  // The top two bits become the variant, binary 10, and the other six stay: 0xFF turns into 0xBF.
  uuid[8] = static_cast<std::uint8_t>(0x80 | (uuid[8] & 0x3F));
  return uuid;
}

std::string uuidText(const std::array<std::uint8_t, 16>& uuid) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36 characters
    // in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[uuid[i] >> 4]);
    text.push_back(kHex[uuid[i] & 0xF]);
  }
  return text;
}

std::string profileStoreId(ProfileId profileId) {
  return uuidText(uuidV5(kProfileNamespace, profileId.text()));
}

std::string ProfileSessions::dataDirectory(const std::string& storeId) {
  return xdgDirectory("XDG_DATA_HOME", ".local/share") + "/quill-browser/profiles/" + storeId;
}

std::string ProfileSessions::cacheDirectory(const std::string& storeId) {
  return xdgDirectory("XDG_CACHE_HOME", ".cache") + "/quill-browser/profiles/" + storeId;
}

GObjectPtr<WebKitNetworkSession> ProfileSessions::create(const std::string& storeId) {
  const std::string data = dataDirectory(storeId);
  const std::string cache = cacheDirectory(storeId);
  // Mode 0700 keeps newly made directories, which hold cookies and site data, to the user alone.
  g_mkdir_with_parents(data.c_str(), 0700);
  g_mkdir_with_parents(cache.c_str(), 0700);
  GObjectPtr<WebKitNetworkSession> session(webkit_network_session_new(data.c_str(), cache.c_str()));
  // Cookies persist only with explicit storage, set before the first load.
  const std::string cookies = data + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_network_session_get_cookie_manager(session.get()), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  // Passwords are never written to the keyring.
  webkit_network_session_set_persistent_credential_storage_enabled(session.get(), FALSE);
  enableFavicons(session.get());
  // Told last, when storage is set up, but before the caller applies the profile's route.
  if (sessionCreated_) sessionCreated_(session.get());
  return session;
}

GObjectPtr<WebKitNetworkSession> ProfileSessions::createEphemeral() {
  GObjectPtr<WebKitNetworkSession> session(webkit_network_session_new_ephemeral());
  webkit_network_session_set_persistent_credential_storage_enabled(session.get(), FALSE);
  enableFavicons(session.get());
  if (sessionCreated_) sessionCreated_(session.get());
  return session;
}

// Each tile shows its page's icon, kept in its profile's own database.
void ProfileSessions::enableFavicons(WebKitNetworkSession* session) {
  webkit_website_data_manager_set_favicons_enabled(
      webkit_network_session_get_website_data_manager(session), TRUE);
}

// Sets the route the profile has now, so profiles_ must be up to date before the call. Proxy and
// refused routes share the custom mode below.
void ProfileSessions::applyRoute(WebKitNetworkSession* session, ProfileId profileId) const {
  const ProxyRoute route = routeOf(profileId);
  switch (route.kind) {
    case ProxyRoute::Kind::desktop:
      webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_DEFAULT,
                                                nullptr);
      return;
    case ProxyRoute::Kind::direct:
      webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY,
                                                nullptr);
      return;
    case ProxyRoute::Kind::proxy:
    case ProxyRoute::Kind::refused:
      break;
  }
  std::vector<const char*> ignoreHosts;
  for (const std::string& host : route.ignoreHosts) ignoreHosts.push_back(host.c_str());
  // WebKit reads the array up to a null entry. The other pointers lead into the local route, which
  // outlives the call.
  ignoreHosts.push_back(nullptr);
  // A refused route passes no ignored hosts, since these would be reached directly, past the proxy
  // that is there to stop every connection.
  const bool refused = route.kind == ProxyRoute::Kind::refused;
  WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(
      refused ? kNowhereProxy : route.uri.c_str(), refused ? nullptr : ignoreHosts.data());
  webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
  if (refused) {
    log_.write("Profile '%s': its proxy setting is refused (%s); its pages load nothing",
               profileId.text().c_str(), route.reason.c_str());
  }
}

// Takes the list as the complete new state: a profile missing from it is no longer private and
// falls back to the default route, and of two entries with the same id the later wins. Only
// profiles that have a session are checked; the others pick up their settings in sessionFor.
std::vector<ProfileId> ProfileSessions::setProfiles(const std::vector<ProfileName>& profiles) {
  std::vector<ProfileId> changedKind;
  // The old state is set aside first, because isPrivate and routeOf below must read the new one.
  std::map<ProfileId, ProfileName> before = std::exchange(profiles_, {});
  for (const ProfileName& profile : profiles) profiles_[profile.id] = profile;
  for (auto it = byProfile_.begin(); it != byProfile_.end();) {
    const ProfileId profileId = it->first;
    const auto old = before.find(profileId);
    const bool wasPrivate = old != before.end() && old->second.isPrivate;
    if (wasPrivate != isPrivate(profileId)) {
      changedKind.push_back(profileId);
      // Drops only the borrowed pointer. The old session keeps its owner, so live views can stay
      // on it until they move, while the next sessionFor makes or finds one of the new kind.
      it = byProfile_.erase(it);
      continue;
    }
    // A profile named for the first time has no old route to compare with, so its route is set in
    // any case.
    if (old == before.end() || old->second.route != routeOf(profileId))
      applyRoute(it->second, profileId);
    ++it;
  }
  return changedKind;
}

bool ProfileSessions::isPrivate(ProfileId profileId) const {
  const auto it = profiles_.find(profileId);
  return it != profiles_.end() && it->second.isPrivate;
}

ProxyRoute ProfileSessions::routeOf(ProfileId profileId) const {
  const auto it = profiles_.find(profileId);
  return it != profiles_.end() ? it->second.route : ProxyRoute{};
}

WebKitNetworkSession* ProfileSessions::sessionFor(ProfileId profileId) {
  if (auto it = byProfile_.find(profileId); it != byProfile_.end()) return it->second;
  WebKitNetworkSession* session = nullptr;
  if (isPrivate(profileId)) {
    // Assigning to the map releases an ephemeral session still held from an earlier private spell.
    session = (ephemeral_[profileId] = createEphemeral()).get();
    log_.write("Profile: Created ephemeral data store for '%s'", profileId.text().c_str());
  } else {
    const std::string storeId = profileStoreId(profileId);
    session = sessionForStoreId(storeId);
    log_.write("Profile: Created persistent data store for '%s' with UUID %s",
               profileId.text().c_str(), storeId.c_str());
  }
  applyRoute(session, profileId);
  byProfile_[profileId] = session;
  return session;
}

// Sets no route itself; sessionFor and replace, which know the profile, do so afterwards.
WebKitNetworkSession* ProfileSessions::sessionForStoreId(const std::string& storeId) {
  if (auto it = byStoreId_.find(storeId); it != byStoreId_.end()) return it->second.get();
  return (byStoreId_[storeId] = create(storeId)).get();
}

WebKitNetworkSession* ProfileSessions::defaultSession() {
  return sessionForStoreId(kDefaultStoreId);
}

// The owners are emptied before a new session is asked for. For a private profile, whose data
// lives only in the session, the new one starts empty; a persistent one finds its cookies on disk
// again.
WebKitNetworkSession* ProfileSessions::replace(ProfileId profileId) {
  // A session of the kind it stopped being goes once its views have moved.
  ephemeral_.erase(profileId);
  if (isPrivate(profileId)) {
    byProfile_.erase(profileId);
    ephemeral_.erase(profileId);
    return sessionFor(profileId);
  }
  const std::string storeId = profileStoreId(profileId);
  // Without this erase sessionForStoreId would return the very session that is to be replaced.
  byStoreId_.erase(storeId);
  byProfile_.erase(profileId);
  WebKitNetworkSession* session = sessionForStoreId(storeId);
  applyRoute(session, profileId);
  byProfile_[profileId] = session;
  return session;
}

// Lists profiles that have a session now, not all configured ones. One whose kind changed is
// absent until its next session is made.
std::vector<ProfileId> ProfileSessions::knownProfileIds() const {
  std::vector<ProfileId> ids;
  for (const auto& [profileId, session] : byProfile_) ids.push_back(profileId);
  return ids;
}

std::vector<std::string> ProfileSessions::storeIdsOnDisk() const {
  std::vector<std::string> ids;
  std::error_code error;
  // An empty id leaves a trailing slash, and parent_path() strips just that: ".../profiles/"
  // becomes ".../profiles".
  const std::filesystem::path root = std::filesystem::path(dataDirectory("")).parent_path();
  // With the error code, a root that cannot be opened gives an empty range instead of an
  // exception, so a first run answers with an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    if (entry.is_directory()) ids.push_back(entry.path().filename().string());
  }
  return ids;
}

}  // namespace quill
