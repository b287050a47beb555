#pragma once

#include <map>
#include <set>
#include <string>

#include "base/channel/profile_id.h"

namespace quill {

// The sites the user said never to offer saving a login for, per profile, in a file of the
// app's own ({"neverSave": {"PROFILE": ["ORIGIN", ...]}}), replaced atomically and readable by
// its owner only. It holds no user name and no password.
class NeverSaveLogins {
 public:
  // Reads the file; a missing or unreadable one counts as empty (and is not written over until
  // the next change).
  explicit NeverSaveLogins(std::string path);

  bool contains(ProfileId profileId, const std::string& origin) const;
  // Throws std::system_error when the file cannot be written; the site is remembered until the
  // program ends even so.
  void add(ProfileId profileId, const std::string& origin);
  // Forgets the profile's sites (its data was reset).
  void forget(ProfileId profileId);

  const std::string& path() const { return path_; }
  // Why the file could not be read, if it could not.
  const std::string& loadError() const { return loadError_; }

 private:
  void save() const;

  std::string path_;
  std::string loadError_;
  std::map<ProfileId, std::set<std::string>> sites_;
};

}  // namespace quill
