#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "core/app/tile_page_states.h"
#include "core/bookmarks/bookmark_store.h"
#include "core/browser/browser_controller.h"
#include "core/layout/workspace_layouts.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// "Bookmark all tiles of this workspace": a workspace kept with its name, its tiles' pages in
// their order and profiles, and its layout; opened again as a workspace of its own or as tiles
// at the end of the shown one.
class WorkspaceBookmarks {
 public:
  enum class Where { newWorkspace, shownWorkspace };
  struct Opened {
    std::size_t tiles = 0;
    // Tiles left out for want of room: opening never closes a tile to make some.
    std::size_t leftOut = 0;
  };

  WorkspaceBookmarks(EventLoop& loop, BookmarkStore& store, TileManager& tiles,
                     WorkspaceLayouts& layouts, const TilePageStates& pages,
                     BrowserController& controller);
  WorkspaceBookmarks(const WorkspaceBookmarks&) = delete;
  WorkspaceBookmarks& operator=(const WorkspaceBookmarks&) = delete;

  // Answers the kept workspace's id; nothing when it has no page to keep or there is no room.
  std::optional<std::int64_t> keep(std::size_t workspaceIndex);
  Task<Opened> open(std::int64_t id, Where where);
  bool forget(std::int64_t id) { return store_.removeWorkspace(id); }

 private:
  EventLoop& loop_;
  BookmarkStore& store_;
  TileManager& tiles_;
  WorkspaceLayouts& layouts_;
  const TilePageStates& pages_;
  BrowserController& controller_;
};

}  // namespace quill
