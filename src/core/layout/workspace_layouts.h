#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/utils/observable.h"
#include "core/layout/layout_manager.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// A workspace's layout and the sizes the user gave its tiles.
struct WorkspaceLayout {
  std::string layout;
  LayoutSharesByName tileShares;
  bool operator==(const WorkspaceLayout&) const = default;
};

// Gives each workspace its own layout: the layout manager always holds the shown workspace's,
// and the others' wait here until their workspace is shown again.
class WorkspaceLayouts {
 public:
  WorkspaceLayouts(TileManager& tiles, LayoutManager& layout);
  ~WorkspaceLayouts();
  WorkspaceLayouts(const WorkspaceLayouts&) = delete;
  WorkspaceLayouts& operator=(const WorkspaceLayouts&) = delete;

  // The shown workspace's comes from the layout manager; a workspace never shown has the
  // settings' default layout.
  WorkspaceLayout layoutOf(const std::string& workspaceId) const;
  // For a workspace that is not shown (a restored one); the shown one's goes in force at once.
  void setLayoutOf(const std::string& workspaceId, WorkspaceLayout layout);
  void dispose();

 private:
  void followShownWorkspace();
  void apply(const WorkspaceLayout& layout);

  TileManager& tiles_;
  LayoutManager& layout_;
  std::string shownId_;
  std::map<std::string, WorkspaceLayout> waiting_;
  std::optional<Observable::ListenerId> listener_;
};

}  // namespace quill
