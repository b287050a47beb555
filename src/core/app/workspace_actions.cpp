/*
 * Carries out the user's workspace commands on the tile manager. Closing collects each tile's
 * saved form and session state into a ClosedWorkspace and hands it to the notice, from which undo
 * takes it back. Both suspend between tiles, and the workspace list may change meanwhile, so they
 * find their workspace again by id instead of trusting an index. Each method here that adds a
 * workspace first checks canAddWorkspace().
 */
#include "core/app/workspace_actions.h"

#include <algorithm>

#include "base/utils/debug_log.h"

namespace quill {
namespace {

// Gathers what is needed to open the tile again, except its session state, which closeWorkspace
// gets from closing the tile.
SessionTile savedFormOf(const TileInfo& tile) {
  SessionTile saved;
  saved.url = tile.url;
  saved.profileId = tile.profileId;
  saved.stateKey = tile.stateKey;
  saved.zoom = tile.zoom;
  saved.unread = unreadSessionMembers(tile.unreadSessionMembers);
  return saved;
}

std::optional<std::size_t> indexOfWorkspace(const TileManager& tiles, const std::string& id) {
  const auto& all = tiles.workspaces();
  auto it = std::find_if(all.begin(), all.end(),
                         [&](const Workspace& workspace) { return workspace.workspaceId == id; });
  if (it == all.end()) return std::nullopt;
  return static_cast<std::size_t>(it - all.begin());
}

}  // namespace

WorkspaceActions::WorkspaceActions(TileManager& tiles, WorkspaceLayouts& layouts,
                                   BrowserController& controller, ClosedWorkspaceNotice& notice)
    : tiles_(tiles), layouts_(layouts), controller_(controller), notice_(notice) {}

bool WorkspaceActions::newWorkspace() {
  if (!canAddWorkspace()) {
    debugLog("[Workspaces] No new workspace: there are " + std::to_string(kMaxWorkspaces));
    return false;
  }
  tiles_.addWorkspace();
  return true;
}

void WorkspaceActions::showNeighbour(int step) {
  const auto count = static_cast<int>(tiles_.workspaces().size());
  // `%` keeps the sign of a negative step, so `count` is added before the last remainder: with 3
  // workspaces, from index 0 and step -1, (0 - 1 + 3) % 3 is 2. There must be at least one
  // workspace, or this divides by zero.
  const int next = (static_cast<int>(tiles_.activeWorkspaceIndex()) + step % count + count) % count;
  tiles_.switchToWorkspace(static_cast<std::size_t>(next));
}

bool WorkspaceActions::moveActiveTile(int step) {
  const TilePtr active = tiles_.activeTile();
  if (!active || active->tileId.empty()) return false;
  const auto from = static_cast<std::int64_t>(tiles_.activeWorkspaceIndex());
  // Only the sign of `step` counts, and 0 goes forward. The arithmetic is signed so that going
  // back from index 0 gives -1, which the range check below can see, and not a huge unsigned
  // number.
  const std::int64_t to = from + (step < 0 ? -1 : 1);
  std::size_t target = 0;
  if (to < 0 || to >= static_cast<std::int64_t>(tiles_.workspaces().size())) {
    if (!canAddWorkspace()) return false;
    // Past either end, a new workspace is made there: before the first it takes index 0, after the
    // last it takes the old count.
    target = tiles_.insertWorkspace({}, to < 0 ? 0 : tiles_.workspaces().size(), false);
  } else {
    target = static_cast<std::size_t>(to);
  }
  if (!tiles_.moveTileToWorkspace(active->tileId, target)) {
    debugLog("[Workspaces] The tile stays: workspace " + std::to_string(target + 1) + " is full");
    return false;
  }
  tiles_.switchToTile(active->tileId);
  return true;
}

bool WorkspaceActions::moveTile(const std::string& tileId, std::size_t index) {
  if (tiles_.moveTileToWorkspace(tileId, index)) return true;
  debugLog("[Workspaces] The tile stays: workspace " + std::to_string(index + 1) +
           " is full or holds it already");
  return false;
}

bool WorkspaceActions::moveTileToNewWorkspace(const std::string& tileId) {
  // The tile is looked up before anything is added, so an unknown id does not leave an empty
  // workspace behind.
  if (!tiles_.findTile(tileId) || !canAddWorkspace()) return false;
  const std::size_t target = tiles_.addWorkspace({}, false);
  return tiles_.moveTileToWorkspace(tileId, target);
}

Task<void> WorkspaceActions::closeWorkspace(std::size_t index) {
  if (index >= tiles_.workspaces().size()) co_return;
  // A copy, because closing the tiles changes the live workspace while this loop walks its list.
  const Workspace workspace = tiles_.workspaces()[index];
  ClosedWorkspace closed{workspaceLabel(workspace, index),
                         index,
                         workspace.look,
                         layouts_.layoutOf(workspace.workspaceId),
                         {}};
  for (const TilePtr& tile : workspace.tiles) {
    // Taken before the close, while the tile still holds its address, profile and zoom.
    SessionTile saved = savedFormOf(*tile);
    std::string state = co_await controller_.closeAndRemember(tile->tileId);
    closed.tiles.emplace_back(std::move(saved), std::move(state));
  }
  // Found again by its id: the list may have changed while the tiles closed.
  if (const auto now = indexOfWorkspace(tiles_, workspace.workspaceId)) tiles_.takeWorkspace(*now);
  debugLog("[Workspaces] Closed workspace " + std::to_string(index + 1) + " with " +
           std::to_string(closed.tiles.size()) + " tiles");
  notice_.show(std::move(closed));
}

Task<void> WorkspaceActions::undoCloseWorkspace() {
  std::optional<ClosedWorkspace> closed = notice_.take();
  if (!closed) co_return;
  std::size_t index = 0;
  // Closing the only workspace emptied it in place: it takes its tiles back there.
  const bool emptyLeft = tiles_.workspaces().size() == 1 && tiles_.count() == 0;
  // This case comes before the limit check because it reuses the existing workspace and adds none.
  if (emptyLeft) {
    tiles_.setWorkspaceLook(0, closed->look);
  } else if (canAddWorkspace()) {
    Workspace restored;
    restored.look = closed->look;
    index = tiles_.insertWorkspace(std::move(restored), closed->index, false);
  } else {
    debugLog("[Workspaces] No room for the closed workspace: its tiles are in Reopen");
    co_return;
  }
  // ClosedWorkspace carries no workspace id, so the layout is stored under the id of the workspace
  // that now receives the tiles.
  const std::string id = tiles_.workspaces()[index].workspaceId;
  layouts_.setLayoutOf(id, closed->layout);
  tiles_.switchToWorkspace(index);
  for (auto& [saved, state] : closed->tiles) {
    // Looked up for each tile, since opening the previous one suspended and indexes may have
    // shifted. If the workspace has gone, the remaining tiles are not opened.
    const auto now = indexOfWorkspace(tiles_, id);
    if (!now) co_return;
    co_await controller_.openTileInWorkspace(*now, std::move(saved), std::move(state));
  }
}

// The first workspace with a free place, in list order. The shown one is passed over even when it
// has room.
std::optional<std::size_t> WorkspaceActions::workspaceWithRoom() const {
  const auto& all = tiles_.workspaces();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i != tiles_.activeWorkspaceIndex() &&
        static_cast<std::int64_t>(all[i].tiles.size()) < tiles_.maxTiles())
      return i;
  }
  return std::nullopt;
}

bool WorkspaceActions::roomElsewhere() const {
  return canAddWorkspace() || workspaceWithRoom().has_value();
}

Task<void> WorkspaceActions::moveEvictedToNewWorkspace(EvictionState state) {
  std::size_t target = 0;
  // A new workspace is preferred; an existing one is used only at the maximum, so with 20
  // workspaces the tile joins the first other one that has room.
  if (canAddWorkspace()) {
    target = tiles_.addWorkspace({}, false);
  } else if (const auto room = workspaceWithRoom()) {
    target = *room;
  } else {
    debugLog("[Workspaces] No workspace has room for the closed tile");
    co_return;
  }
  SessionTile saved;
  saved.url = state.evicted.url;
  saved.profileId = state.evicted.profileId;
  saved.stateKey = state.evicted.stateKey;
  saved.zoom = state.evicted.zoom;
  co_await controller_.openTileInWorkspace(target, std::move(saved),
                                           std::move(state.evicted.sessionState));
}

}  // namespace quill
