#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/utils/json.h"

namespace quill {

enum class PermissionDecision { allow, deny };

struct SitePermissionEntry {
  std::string origin;
  std::string permission;
  PermissionDecision decision = PermissionDecision::deny;
  bool operator==(const SitePermissionEntry&) const = default;
};

// The answers a user gave to sites, per profile, origin and permission; the content of
// "site-permissions.json":
//   {"profiles": {"1": {"https://example.org": {"geolocation": "allow"}}}}
// Entries the reader does not understand are skipped, so a newer file still loads.
class SitePermissionStore {
 public:
  // Far beyond what anyone answers by hand; a file grown past it is read up to it.
  static constexpr std::size_t kMaxEntriesPerProfile = 10000;

  std::optional<PermissionDecision> decision(std::int64_t profileId, const std::string& origin,
                                             const std::string& permission) const;
  // False when the profile is full and the entry is new.
  bool set(std::int64_t profileId, const std::string& origin, const std::string& permission,
           PermissionDecision decision);
  // True when there was an entry.
  bool forget(std::int64_t profileId, const std::string& origin, const std::string& permission);
  // By origin, then permission.
  std::vector<SitePermissionEntry> entries(std::int64_t profileId) const;
  std::vector<std::string> origins(std::int64_t profileId, const std::string& permission,
                                   PermissionDecision decision) const;
  std::vector<std::int64_t> profileIds() const;
  bool empty() const { return byProfile_.empty(); }

  Json toJson() const;
  // Never fails: what cannot be read is left out.
  static SitePermissionStore fromText(const std::optional<std::string>& text);

 private:
  using Decisions = std::map<std::string, std::map<std::string, PermissionDecision>>;
  std::size_t count(std::int64_t profileId) const;
  std::map<std::int64_t, Decisions> byProfile_;
};

std::string sitePermissionsPath();

}  // namespace quill
