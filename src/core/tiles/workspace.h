#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/tiles/tile_info.h"

namespace quill {

// What the user gave a workspace besides its tiles; all of it optional.
struct WorkspaceLook {
  std::string name;   // empty: shown by its number
  std::string color;  // "#rrggbb"; empty: the theme's
  // The profile new tiles opened in it start in; none: the settings' default.
  std::optional<std::int64_t> profileId;
  bool operator==(const WorkspaceLook&) const = default;
};

// One set of tiles shown together, with its own active tile.
struct Workspace {
  std::string workspaceId;
  WorkspaceLook look;
  std::vector<TilePtr> tiles;
  std::optional<std::string> activeTileId;
  // One of its tiles notified since it was last shown.
  bool notified = false;
};

// The workspace's name, or its number (counted from 1) when it has none.
inline std::string workspaceLabel(const Workspace& workspace, std::size_t index) {
  return workspace.look.name.empty() ? std::to_string(index + 1) : workspace.look.name;
}

}  // namespace quill
