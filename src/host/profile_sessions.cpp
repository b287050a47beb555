#include "host/profile_sessions.h"

#include <glib.h>

#include <cstdlib>
#include <filesystem>

namespace quill {
namespace {

constexpr std::array<std::uint8_t, 16> kProfileNamespace = {
    0x62, 0x72, 0x6F, 0x77, 0x73, 0x65, 0x72, 0x2D, 0x70, 0x72, 0x6F, 0x66, 0x69, 0x6C, 0x65, 0x00};
constexpr const char* kDefaultStoreId = "default";

std::string xdgDirectory(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value && *value) return value;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : g_get_home_dir()) + "/" + fallbackUnderHome;
}

}  // namespace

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
  uuid[6] = static_cast<std::uint8_t>(0x50 | (uuid[6] & 0x0F));
  uuid[8] = static_cast<std::uint8_t>(0x80 | (uuid[8] & 0x3F));
  return uuid;
}

std::string uuidText(const std::array<std::uint8_t, 16>& uuid) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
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
  if (sessionCreated_) sessionCreated_(session.get());
  return session;
}

WebKitNetworkSession* ProfileSessions::sessionFor(ProfileId profileId) {
  if (auto it = byProfile_.find(profileId); it != byProfile_.end()) return it->second;
  const std::string storeId = profileStoreId(profileId);
  WebKitNetworkSession* session = sessionForStoreId(storeId);
  log_.write("Profile: Created persistent data store for '%s' with UUID %s",
             profileId.text().c_str(), storeId.c_str());
  byProfile_[profileId] = session;
  return session;
}

WebKitNetworkSession* ProfileSessions::sessionForStoreId(const std::string& storeId) {
  if (auto it = byStoreId_.find(storeId); it != byStoreId_.end()) return it->second.get();
  return (byStoreId_[storeId] = create(storeId)).get();
}

WebKitNetworkSession* ProfileSessions::defaultSession() {
  return sessionForStoreId(kDefaultStoreId);
}

WebKitNetworkSession* ProfileSessions::replace(ProfileId profileId) {
  const std::string storeId = profileStoreId(profileId);
  byStoreId_.erase(storeId);
  byProfile_.erase(profileId);
  WebKitNetworkSession* session = sessionForStoreId(storeId);
  byProfile_[profileId] = session;
  return session;
}

std::vector<ProfileId> ProfileSessions::knownProfileIds() const {
  std::vector<ProfileId> ids;
  for (const auto& [profileId, session] : byProfile_) ids.push_back(profileId);
  return ids;
}

std::vector<std::string> ProfileSessions::storeIdsOnDisk() const {
  std::vector<std::string> ids;
  std::error_code error;
  const std::filesystem::path root = std::filesystem::path(dataDirectory("")).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    if (entry.is_directory()) ids.push_back(entry.path().filename().string());
  }
  return ids;
}

}  // namespace quill
