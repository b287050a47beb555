#pragma once

#include <cstddef>
#include <string>

#include "base/async/task.h"
#include "core/browser/browser_controller.h"
#include "core/layout/workspace_layouts.h"
#include "core/notifications/closed_workspace_notice.h"
#include "core/notifications/eviction_state.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// What the user does with workspaces: adds, shows, closes (with its undo) and moves tiles
// between them.
class WorkspaceActions {
 public:
  // The most workspaces there may be: each costs its tiles' pages.
  static constexpr std::size_t kMaxWorkspaces = 20;

  WorkspaceActions(TileManager& tiles, WorkspaceLayouts& layouts, BrowserController& controller,
                   ClosedWorkspaceNotice& notice);
  WorkspaceActions(const WorkspaceActions&) = delete;
  WorkspaceActions& operator=(const WorkspaceActions&) = delete;

  bool canAddWorkspace() const { return tiles_.workspaces().size() < kMaxWorkspaces; }
  // Adds an empty workspace at the end and shows it; false at the maximum.
  bool newWorkspace();
  void showWorkspace(std::size_t index) { tiles_.switchToWorkspace(index); }
  // The one before (`step` -1) or after (+1), round from the last to the first.
  void showNeighbour(int step);
  // The active tile to the workspace before or after, or to a new one at that end when there
  // is none; the moved tile's workspace is then shown, with it active.
  bool moveActiveTile(int step);
  // False when the target is full or the tile is already there.
  bool moveTile(const std::string& tileId, std::size_t index);
  bool moveTileToNewWorkspace(const std::string& tileId);
  // Closes every tile of the workspace and offers the whole of it back.
  Task<void> closeWorkspace(std::size_t index);
  Task<void> undoCloseWorkspace();
  // An evicted tile comes back in a new workspace (or the next one with room) instead.
  Task<void> moveEvictedToNewWorkspace(EvictionState state);
  // Whether an evicted tile could go to another workspace.
  bool roomElsewhere() const;

 private:
  std::optional<std::size_t> workspaceWithRoom() const;

  TileManager& tiles_;
  WorkspaceLayouts& layouts_;
  BrowserController& controller_;
  ClosedWorkspaceNotice& notice_;
};

}  // namespace quill
