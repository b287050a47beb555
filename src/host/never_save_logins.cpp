/*
 * Remembers for each profile the origins whose logins are not to be saved, in memory and in a JSON
 * file shaped {"neverSave": {profile: [origins]}}. The constructor loads the file, lookups use
 * memory alone, and a change rewrites the whole file.
 */
#include "host/never_save_logins.h"

#include "base/utils/files.h"
#include "base/utils/json.h"

namespace quill {

NeverSaveLogins::NeverSaveLogins(std::string path) : path_(std::move(path)) {
  Json json;
  try {
    const auto text = readFileIfExists(path_);
    if (!text) return;
    json = parseJsonText(*text);
  } catch (const std::exception& error) {
    // Unreadable or malformed text leaves the list empty and the reason in loadError_; a missing
    // file is no error.
    loadError_ = error.what();
    return;
  }
  if (!json.is_object() || !json.contains("neverSave") || !json["neverSave"].is_object()) return;
  for (const auto& [profile, origins] : json["neverSave"].items()) {
    const auto profileId = ProfileId::fromText(profile);
    // A bad profile entry is skipped alone; the others still load.
    if (!profileId || !origins.is_array()) continue;
    for (const Json& origin : origins) {
      if (origin.is_string()) sites_[*profileId].insert(origin.get<std::string>());
    }
  }
}

bool NeverSaveLogins::contains(ProfileId profileId, const std::string& origin) const {
  auto sites = sites_.find(profileId);
  return sites != sites_.end() && sites->second.contains(origin);
}

void NeverSaveLogins::add(ProfileId profileId, const std::string& origin) {
  // An origin already listed costs no write.
  if (!sites_[profileId].insert(origin).second) return;
  save();
}

void NeverSaveLogins::forget(ProfileId profileId) {
  if (sites_.erase(profileId) == 0) return;
  save();
}

void NeverSaveLogins::save() const {
  Json profiles = Json::object();
  for (const auto& [profileId, origins] : sites_) {
    Json list = Json::array();
    for (const std::string& origin : origins) list.push_back(origin);
    profiles[profileId.text()] = std::move(list);
  }
  Json json = Json::object();
  json["neverSave"] = std::move(profiles);
  // The directory must exist before the file can be written into it.
  createPrivateDirectories(parentDirectory(path_));
  writeFileAtomically(path_, formatJson(json));
}

}  // namespace quill
