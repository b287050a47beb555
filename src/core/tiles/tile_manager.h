#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/utils/observable.h"
#include "core/tiles/tile_info.h"
#include "core/tiles/workspace.h"

namespace quill {

enum class TileLimit { respect, exceed };

// The workspaces, each with its ordered list of open tiles and its active tile, which of them is
// shown, and the tile maximum of each. The tile commands act on the shown workspace; a tile is
// found, updated and closed in any. Each command that changes something notifies the listeners
// exactly once.
class TileManager : public Observable {
 public:
  // Taken as given: a maximum of 0 or less refuses every tile.
  explicit TileManager(std::int64_t maxTiles);

  // The shown workspace's tiles.
  std::vector<TilePtr> tiles() const { return shown().tiles; }
  // Every workspace's tiles, the shown workspace's first.
  std::vector<TilePtr> allTiles() const;
  std::size_t count() const { return shown().tiles.size(); }
  const std::optional<std::string>& activeTileId() const { return shown().activeTileId; }
  std::int64_t maxTiles() const { return maxTiles_; }
  // None when no tile is active; the first tile when the active id is stale; a placeholder
  // (empty id, URL and title, profile 0) when the list is empty.
  TilePtr activeTile() const;
  TilePtr findTile(const std::string& tileId) const;
  // The place in the shown workspace.
  std::optional<std::size_t> indexOf(const std::string& tileId) const;
  bool canOpenNewTile() const;

  // --- workspaces (there is always at least one)
  const std::vector<Workspace>& workspaces() const { return workspaces_; }
  std::size_t activeWorkspaceIndex() const { return active_; }
  const Workspace& activeWorkspace() const { return shown(); }
  std::optional<std::size_t> workspaceIndexOf(const std::string& tileId) const;
  // Adds an empty workspace after the others and answers its index.
  std::size_t addWorkspace(WorkspaceLook look = {}, bool show = true);
  // Puts a workspace back at its place (the end when past it): an undone closing, a restore.
  // Its id is kept unless another workspace has it.
  std::size_t insertWorkspace(Workspace workspace, std::size_t index, bool show);
  void switchToWorkspace(std::size_t index);
  // Takes the workspace out with its tiles (their web views are the caller's); the last one
  // left is emptied in place instead.
  std::optional<Workspace> takeWorkspace(std::size_t index);
  void setWorkspaceLook(std::size_t index, WorkspaceLook look);
  // Onto the end of the other workspace, active there; false when it is full or the same.
  bool moveTileToWorkspace(const std::string& tileId, std::size_t index);
  // At the end of a workspace that may not be shown, without changing which one is; false when
  // it is full or not there.
  bool appendTileTo(std::size_t index, TilePtr tile);
  // Takes those of the workspace's tiles into a new workspace right after it, in its order, the
  // first active, new tiles in the same profile; the shown workspace stays shown. Ids of other
  // workspaces are passed over. Answers the new one's index, none when no tile moved.
  std::optional<std::size_t> moveTilesToNewWorkspace(std::size_t index,
                                                     const std::vector<std::string>& tileIds);
  void markNotified(const std::string& tileId);

  bool openTile(TilePtr tile);
  // `exceed`: also when every place is taken (an undo puts back what an eviction took).
  bool openTileAtIndex(TilePtr tile, std::int64_t index, TileLimit limit = TileLimit::respect);
  // Without `activate`, the active tile stays active (when there is one).
  bool openTileAfter(TilePtr tile, const std::string& sourceTileId, bool activate = true);
  void closeTile(const std::string& tileId);
  void switchToTile(const std::string& tileId);
  void switchToIndex(std::int64_t index);
  void moveTile(std::int64_t from, std::int64_t to);
  void moveTileById(const std::string& draggedTileId, const std::string& targetTileId);
  void updateTileUrl(const std::string& tileId, const std::string& url);
  void setMaxTiles(std::int64_t maxTiles);

 private:
  void insertActive(TilePtr tile, std::size_t index, bool activate = true);
  const Workspace& shown() const { return workspaces_[active_]; }
  Workspace& shown() { return workspaces_[active_]; }
  std::string makeWorkspaceId();
  bool workspaceIdTaken(const std::string& workspaceId) const;

  std::int64_t maxTiles_;
  std::vector<Workspace> workspaces_;
  std::size_t active_ = 0;
  std::uint64_t nextWorkspaceId_ = 0;
};

}  // namespace quill
