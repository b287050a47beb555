/*
 * Holds allow and deny answers in nested maps, from profile to origin to permission name, and
 * converts them to and from JSON. Lookups, counts and lists walk these maps without changing them.
 * set() enforces a limit per profile, and forget() removes levels that become empty. Text read
 * back is filtered entry by entry and goes in through set(), so the limit holds for a file too.
 */
#include "core/permissions/site_permission_store.h"

#include <charconv>

#include "core/config/settings_loader.h"
#include "core/permissions/site_permission.h"

namespace quill {
namespace {

const char* decisionName(PermissionDecision decision) {
  return decision == PermissionDecision::allow ? "allow" : "deny";
}

std::optional<PermissionDecision> decisionNamed(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& name = value.get_ref<const std::string&>();
  if (name == "allow") return PermissionDecision::allow;
  if (name == "deny") return PermissionDecision::deny;
  return std::nullopt;
}

// The whole text must be a number that fits: "12" gives 12, while "", "12x" and an overflowing
// value give nothing.
std::optional<std::int64_t> profileIdNamed(const std::string& text) {
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

}  // namespace

// No value means the question was never answered, which differs from a stored deny. Each level
// uses find(), as indexing would need to create missing entries.
std::optional<PermissionDecision> SitePermissionStore::decision(
    std::int64_t profileId, const std::string& origin, const std::string& permission) const {
  auto profile = byProfile_.find(profileId);
  if (profile == byProfile_.end()) return std::nullopt;
  auto site = profile->second.find(origin);
  if (site == profile->second.end()) return std::nullopt;
  auto entry = site->second.find(permission);
  if (entry == site->second.end()) return std::nullopt;
  return entry->second;
}

std::size_t SitePermissionStore::count(std::int64_t profileId) const {
  auto profile = byProfile_.find(profileId);
  if (profile == byProfile_.end()) return 0;
  std::size_t total = 0;
  for (const auto& [origin, permissions] : profile->second) total += permissions.size();
  return total;
}

bool SitePermissionStore::set(std::int64_t profileId, const std::string& origin,
                              const std::string& permission, PermissionDecision decision) {
  // The limit stops new entries only; an existing answer can still be changed when the profile is
  // full. "this->" is needed because the parameter hides the method of the same name.
  if (!this->decision(profileId, origin, permission) && count(profileId) >= kMaxEntriesPerProfile)
    return false;
  byProfile_[profileId][origin][permission] = decision;
  return true;
}

bool SitePermissionStore::forget(std::int64_t profileId, const std::string& origin,
                                 const std::string& permission) {
  auto profile = byProfile_.find(profileId);
  if (profile == byProfile_.end()) return false;
  auto site = profile->second.find(origin);
  if (site == profile->second.end() || site->second.erase(permission) == 0) return false;
  // Empty levels are pruned from the inside out, so a profile whose last answer is forgotten also
  // leaves profileIds() and the saved file. The site iterator is not used after this erase.
  if (site->second.empty()) profile->second.erase(site);
  if (profile->second.empty()) byProfile_.erase(profile);
  return true;
}

std::vector<SitePermissionEntry> SitePermissionStore::entries(std::int64_t profileId) const {
  std::vector<SitePermissionEntry> list;
  auto profile = byProfile_.find(profileId);
  if (profile == byProfile_.end()) return list;
  for (const auto& [origin, permissions] : profile->second) {
    for (const auto& [permission, decision] : permissions)
      list.push_back({origin, permission, decision});
  }
  return list;
}

// Filters the list from entries(), so the result has one origin per matching answer and is empty
// for an unknown profile.
std::vector<std::string> SitePermissionStore::origins(std::int64_t profileId,
                                                      const std::string& permission,
                                                      PermissionDecision decision) const {
  std::vector<std::string> list;
  for (const SitePermissionEntry& entry : entries(profileId)) {
    if (entry.permission == permission && entry.decision == decision) list.push_back(entry.origin);
  }
  return list;
}

std::vector<std::int64_t> SitePermissionStore::profileIds() const {
  std::vector<std::int64_t> ids;
  for (const auto& [id, decisions] : byProfile_) ids.push_back(id);
  return ids;
}

Json SitePermissionStore::toJson() const {
  Json profiles = Json::object();
  for (const auto& [id, decisions] : byProfile_) {
    Json sites = Json::object();
    for (const auto& [origin, permissions] : decisions) {
      Json answers = Json::object();
      for (const auto& [permission, decision] : permissions)
        answers[permission] = decisionName(decision);
      sites[origin] = std::move(answers);
    }
    profiles[std::to_string(id)] = std::move(sites);
  }
  return Json{{"profiles", std::move(profiles)}};
}

// Unusable text gives an empty store. Below that, a bad profile, site or answer is skipped by
// itself and its neighbours are still read.
SitePermissionStore SitePermissionStore::fromText(const std::optional<std::string>& text) {
  SitePermissionStore store;
  const JsonFileContent content = parseJsonObjectText(text);
  if (content.status != JsonFileContent::Status::object) return store;
  auto profiles = content.object.find("profiles");
  if (profiles == content.object.end() || !profiles->is_object()) return store;
  for (const auto& [idText, sites] : profiles->items()) {
    const std::optional<std::int64_t> id = profileIdNamed(idText);
    if (!id || !sites.is_object()) continue;
    for (const auto& [origin, answers] : sites.items()) {
      // Only origins the browser itself would have written.
      if (permissionOriginOf(origin) != origin || !answers.is_object()) continue;
      for (const auto& [permission, value] : answers.items()) {
        const std::optional<PermissionDecision> decision = decisionNamed(value);
        // Both the value and the name must be recognised, so an unknown permission is dropped here
        // and will be absent from the next toJson(). Once a profile is full, set() refuses its
        // further entries and reading goes on.
        if (decision && isKnownPermission(permission))
          store.set(*id, origin, permission, *decision);
      }
    }
  }
  return store;
}

std::string sitePermissionsPath() {
  return settingsDirectory() + "/site-permissions.json";
}

}  // namespace quill
