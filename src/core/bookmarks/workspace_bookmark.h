#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/channel/profile_id.h"
#include "base/utils/json.h"

namespace quill {

struct WorkspaceBookmarkTile {
  ProfileId profile;
  std::string url;
  std::string title;
  bool operator==(const WorkspaceBookmarkTile&) const = default;
};

// A workspace kept as a folder of its own: its name, layout and tiles in their order, each in
// its profile. Kept apart from the page bookmarks, as a page may be bookmarked once per profile
// but sit in many kept workspaces.
struct WorkspaceBookmark {
  std::int64_t id = 0;  // unique among the kept workspaces; 0 until the collection gives one
  std::string name;
  // The layout's name; empty: the settings' default.
  std::string layout;
  std::vector<WorkspaceBookmarkTile> tiles;
  std::int64_t added = 0;  // milliseconds since the Unix epoch
  bool operator==(const WorkspaceBookmark&) const = default;

  static constexpr std::size_t kMaxKept = 200;
  static constexpr std::size_t kMaxTiles = 64;
  static constexpr std::size_t kMaxNameBytes = 200;

  // Texts cut to the bookmarks' limits, unusable tiles dropped, at most kMaxTiles; nothing when
  // no tile is left.
  static std::optional<WorkspaceBookmark> bounded(WorkspaceBookmark workspace);
  // Without the tiles of the profiles `leftOut` names; nothing when none is left.
  std::optional<Json> toJson(const std::function<bool(ProfileId)>& leftOut) const;
  static WorkspaceBookmark fromJson(const Json& object);
  // At least what toJson() writes.
  std::size_t formattedBytes() const;
};

}  // namespace quill
