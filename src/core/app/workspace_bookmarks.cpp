/*
 * Saves a workspace's pages as one bookmark and opens such a bookmark again. keep() reads the live
 * workspace, its layout and the page titles into a WorkspaceBookmark for the store. open() goes
 * the other way, one tile at a time through the browser controller, and counts what was opened and
 * what found no room.
 */
#include "core/app/workspace_bookmarks.h"

#include <algorithm>

#include "base/utils/debug_log.h"
#include "base/utils/url_utils.h"

namespace quill {

WorkspaceBookmarks::WorkspaceBookmarks(EventLoop& loop, BookmarkStore& store, TileManager& tiles,
                                       WorkspaceLayouts& layouts, const TilePageStates& pages,
                                       BrowserController& controller)
    : loop_(loop),
      store_(store),
      tiles_(tiles),
      layouts_(layouts),
      pages_(pages),
      controller_(controller) {}

std::optional<std::int64_t> WorkspaceBookmarks::keep(std::size_t workspaceIndex) {
  if (workspaceIndex >= tiles_.workspaces().size()) return std::nullopt;
  const Workspace& workspace = tiles_.workspaces()[workspaceIndex];
  WorkspaceBookmark kept;
  kept.name = workspaceLabel(workspace, workspaceIndex);
  // Only the layout's name part is kept; open() passes the other part of the saved layout empty.
  kept.layout = layouts_.layoutOf(workspace.workspaceId).layout;
  kept.added = loop_.nowMs();
  for (const TilePtr& tile : workspace.tiles) {
    // Tiles with no address, a blank page or an internal page are skipped, so the bookmark may
    // hold fewer tiles than the workspace.
    if (tile->url.empty() || tile->url == kBlankUrl || isInternalAddress(tile->url)) continue;
    kept.tiles.push_back({ProfileId(tile->profileId), tile->url, pages_.pageTitle(tile->tileId)});
  }
  const std::optional<std::int64_t> id = store_.putWorkspace(std::move(kept));
  debugLog(std::string("[Bookmarks] Action: bookmark all tiles of a workspace") +
           (id ? "" : " (nothing could be kept)"));
  return id;
}

Task<WorkspaceBookmarks::Opened> WorkspaceBookmarks::open(std::int64_t id, Where where) {
  const auto& kept = store_.bookmarks().workspaces();
  const auto found = std::find_if(kept.begin(), kept.end(),
                                  [id](const WorkspaceBookmark& each) { return each.id == id; });
  if (found == kept.end()) co_return Opened{};
  // A copy: the store may change while the tiles open.
  const WorkspaceBookmark workspace = *found;
  std::size_t index = tiles_.activeWorkspaceIndex();
  if (where == Where::newWorkspace) {
    // The new workspace takes the first tile's profile as its own, so front() needs a bookmark
    // with at least one tile.
    index = tiles_.addWorkspace({workspace.name, "", workspace.tiles.front().profile.number()});
    if (!workspace.layout.empty())
      layouts_.setLayoutOf(tiles_.workspaces()[index].workspaceId, {workspace.layout, {}});
  }
  // The id is remembered because the index may no longer be right after the first await.
  const std::string workspaceId = tiles_.workspaces()[index].workspaceId;
  Opened opened;
  // Room is checked again for each tile. If the limit is 4 and the shown workspace holds 3, a
  // bookmark of 3 tiles opens 1 and leaves out 2. If the workspace disappears midway, the rest
  // count as left out too.
  for (const WorkspaceBookmarkTile& tile : workspace.tiles) {
    const auto at =
        std::find_if(tiles_.workspaces().begin(), tiles_.workspaces().end(),
                     [&](const Workspace& each) { return each.workspaceId == workspaceId; });
    // The workspace went while its tiles opened, or it is full.
    if (at == tiles_.workspaces().end() ||
        static_cast<std::int64_t>(at->tiles.size()) >= tiles_.maxTiles()) {
      ++opened.leftOut;
      continue;
    }
    SessionTile saved;
    saved.url = tile.url;
    saved.profileId = tile.profile.number();
    co_await controller_.openTileInWorkspace(
        static_cast<std::size_t>(at - tiles_.workspaces().begin()), std::move(saved), "");
    ++opened.tiles;
  }
  debugLog("[Bookmarks] Action: open a kept workspace (" + std::to_string(opened.tiles) +
           " tiles, " + std::to_string(opened.leftOut) + " left out)");
  co_return opened;
}

}  // namespace quill
