/*
 * Swaps layouts in and out of the one layout manager as the shown workspace changes. A tile
 * manager notification leads to followShownWorkspace, which stores the outgoing layout in waiting_
 * and applies the incoming one. shownId_ says whose layout the manager holds at the moment.
 */
#include "core/layout/workspace_layouts.h"

#include <set>

namespace quill {

WorkspaceLayouts::WorkspaceLayouts(TileManager& tiles, LayoutManager& layout)
    : tiles_(tiles), layout_(layout), shownId_(tiles.activeWorkspace().workspaceId) {
  listener_ = tiles_.addListener([this] { followShownWorkspace(); });
}

WorkspaceLayouts::~WorkspaceLayouts() {
  dispose();
}

void WorkspaceLayouts::dispose() {
  if (listener_) tiles_.removeListener(*listener_);
  listener_.reset();
}

WorkspaceLayout WorkspaceLayouts::layoutOf(const std::string& workspaceId) const {
  if (workspaceId == shownId_) return {layout_.currentLayoutName(), layout_.allShares()};
  auto it = waiting_.find(workspaceId);
  if (it != waiting_.end()) return it->second;
  return {layout_.layoutConfig().defaultLayout, {}};
}

void WorkspaceLayouts::setLayoutOf(const std::string& workspaceId, WorkspaceLayout layout) {
  if (workspaceId == shownId_) {
    apply(layout);
    return;
  }
  waiting_[workspaceId] = std::move(layout);
}

void WorkspaceLayouts::apply(const WorkspaceLayout& layout) {
  layout_.setAllShares(layout.tileShares);
  layout_.setLayout(layout.layout);
}

void WorkspaceLayouts::followShownWorkspace() {
  const std::string shown = tiles_.activeWorkspace().workspaceId;
  std::set<std::string> open;
  for (const Workspace& workspace : tiles_.workspaces()) open.insert(workspace.workspaceId);
  // Runs on each notification, even when the shown workspace stays the same, so closed workspaces
  // leave no entry behind.
  std::erase_if(waiting_, [&](const auto& entry) { return !open.count(entry.first); });
  if (shown == shownId_) return;
  // A workspace that was closed while shown is not stored.
  if (open.count(shownId_)) waiting_[shownId_] = {layout_.currentLayoutName(), layout_.allShares()};
  // Must be read before shownId_ changes: afterwards layoutOf(shown) would return the outgoing
  // layout still in the manager.
  const WorkspaceLayout incoming = layoutOf(shown);
  shownId_ = shown;
  waiting_.erase(shown);
  apply(incoming);
}

}  // namespace quill
