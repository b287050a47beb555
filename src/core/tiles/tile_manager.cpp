/*
 * Keeps the list of workspaces and carries out the commands on them and their tiles. Tiles are
 * looked up by id with a linear search, and the shown workspace is held as an index, so each
 * insertion or removal in the workspace list has to correct that index. Whatever takes tiles out
 * of a list repairs that workspace's active tile before the listeners are told, because they may
 * read the state back at once. The tile maximum is checked per workspace by the commands that add
 * a tile, before anything changes.
 */
#include "core/tiles/tile_manager.h"

#include <algorithm>

namespace quill {
namespace {

std::optional<std::size_t> placeIn(const std::vector<TilePtr>& tiles, const std::string& tileId) {
  auto it = std::find_if(tiles.begin(), tiles.end(),
                         [&](const TilePtr& tile) { return tile->tileId == tileId; });
  if (it == tiles.end()) return std::nullopt;
  return static_cast<std::size_t>(it - tiles.begin());
}

// The workspace's active tile when its list changed under it.
void keepActiveTileValid(Workspace& workspace) {
  // An active id that still names a tile here is left alone; otherwise the first tile takes over,
  // or none when the list is empty.
  if (workspace.activeTileId && placeIn(workspace.tiles, *workspace.activeTileId)) return;
  workspace.activeTileId =
      workspace.tiles.empty() ? std::nullopt : std::optional(workspace.tiles.front()->tileId);
}

}  // namespace

TileManager::TileManager(std::int64_t maxTiles) : maxTiles_(maxTiles) {
  // There must be a workspace from the start, because shown() indexes the list without a check.
  workspaces_.push_back({makeWorkspaceId(), {}, {}, std::nullopt, false});
}

std::vector<TilePtr> TileManager::allTiles() const {
  std::vector<TilePtr> all = shown().tiles;
  for (std::size_t i = 0; i < workspaces_.size(); ++i) {
    if (i != active_)
      all.insert(all.end(), workspaces_[i].tiles.begin(), workspaces_[i].tiles.end());
  }
  return all;
}

TilePtr TileManager::activeTile() const {
  const Workspace& workspace = shown();
  if (!workspace.activeTileId) return nullptr;
  if (auto index = placeIn(workspace.tiles, *workspace.activeTileId))
    return workspace.tiles[*index];
  if (!workspace.tiles.empty()) return workspace.tiles.front();
  // Reached only when an active id is set and the list is empty; callers get an object to read,
  // but it belongs to no workspace.
  return std::make_shared<TileInfo>();
}

TilePtr TileManager::findTile(const std::string& tileId) const {
  for (const Workspace& workspace : workspaces_) {
    if (auto index = placeIn(workspace.tiles, tileId)) return workspace.tiles[*index];
  }
  return nullptr;
}

std::optional<std::size_t> TileManager::indexOf(const std::string& tileId) const {
  return placeIn(shown().tiles, tileId);
}

std::optional<std::size_t> TileManager::workspaceIndexOf(const std::string& tileId) const {
  for (std::size_t i = 0; i < workspaces_.size(); ++i) {
    if (placeIn(workspaces_[i].tiles, tileId)) return i;
  }
  return std::nullopt;
}

bool TileManager::canOpenNewTile() const {
  // Compared as signed numbers: a negative maximum turned into an unsigned one would be huge and
  // let every tile in.
  return static_cast<std::int64_t>(count()) < maxTiles_;
}

// The index must be at most the tile count; the callers see to that. The id is read before the
// tile is moved into the list, as the pointer is empty afterwards.
void TileManager::insertActive(TilePtr tile, std::size_t index, bool activate) {
  Workspace& workspace = shown();
  // A tile opened behind the others still becomes active when no other tile is.
  if (activate || !workspace.activeTileId || !placeIn(workspace.tiles, *workspace.activeTileId))
    workspace.activeTileId = tile->tileId;
  workspace.tiles.insert(workspace.tiles.begin() + static_cast<std::ptrdiff_t>(index),
                         std::move(tile));
  notifyListeners();
}

bool TileManager::openTile(TilePtr tile) {
  if (!canOpenNewTile()) return false;
  insertActive(std::move(tile), 0);
  return true;
}

bool TileManager::openTileAtIndex(TilePtr tile, std::int64_t index, TileLimit limit) {
  if (limit == TileLimit::respect && !canOpenNewTile()) return false;
  // The count itself is a valid place, the end: with 3 tiles, index 9 becomes 3 and -1 becomes 0.
  const auto clamped = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(count()));
  insertActive(std::move(tile), static_cast<std::size_t>(clamped));
  return true;
}

bool TileManager::openTileAfter(TilePtr tile, const std::string& sourceTileId, bool activate) {
  if (!canOpenNewTile()) return false;
  auto source = indexOf(sourceTileId);
  // A source that is not in the shown workspace puts the tile at the front.
  insertActive(std::move(tile), source ? *source + 1 : 0, activate);
  return true;
}

void TileManager::closeTile(const std::string& tileId) {
  for (Workspace& workspace : workspaces_) {
    // Closing the active tile makes the first of the remaining ones active, not its neighbour;
    // closing another leaves the active one as it is.
    if (std::erase_if(workspace.tiles, [&](const TilePtr& tile) { return tile->tileId == tileId; }))
      keepActiveTileValid(workspace);
  }
  notifyListeners();
}

void TileManager::switchToTile(const std::string& tileId) {
  const auto workspace = workspaceIndexOf(tileId);
  if (!workspace) return;
  // Has to come first: the two lines below go through shown(), which follows this index.
  active_ = *workspace;
  shown().activeTileId = tileId;
  shown().notified = false;
  notifyListeners();
}

void TileManager::switchToIndex(std::int64_t index) {
  if (index < 0 || index >= static_cast<std::int64_t>(count())) return;
  shown().activeTileId = shown().tiles[static_cast<std::size_t>(index)]->tileId;
  notifyListeners();
}

void TileManager::moveTile(std::int64_t from, std::int64_t to) {
  std::vector<TilePtr>& tiles = shown().tiles;
  const auto size = static_cast<std::int64_t>(tiles.size());
  if (from < 0 || from >= size || to < 0 || to >= size || from == to) return;
  TilePtr moved = tiles[static_cast<std::size_t>(from)];
  tiles.erase(tiles.begin() + from);
  // The target index is the tile's place after the move, so no correction is needed for the gap it
  // left: moving 1 to 3 in A B C D gives A C D B.
  tiles.insert(tiles.begin() + to, std::move(moved));
  notifyListeners();
}

void TileManager::moveTileById(const std::string& draggedTileId, const std::string& targetTileId) {
  if (draggedTileId == targetTileId) return;
  auto from = indexOf(draggedTileId);
  auto to = indexOf(targetTileId);
  if (from && to) moveTile(static_cast<std::int64_t>(*from), static_cast<std::int64_t>(*to));
}

void TileManager::updateTileUrl(const std::string& tileId, const std::string& url) {
  if (auto tile = findTile(tileId)) {
    // The tile object is shared, so holders of the pointer see the new address without fetching
    // the tile again.
    tile->url = url;
    notifyListeners();
  }
}

void TileManager::setMaxTiles(std::int64_t maxTiles) {
  // A lower maximum closes no tiles; a workspace above it just takes no more until enough are
  // closed.
  if (maxTiles < 1 || maxTiles == maxTiles_) return;
  maxTiles_ = maxTiles;
  notifyListeners();
}

std::string TileManager::makeWorkspaceId() {
  std::string id;
  // Workspaces put back with their own ids may already use a number the counter has yet to reach,
  // so taken ones are skipped: with "1" in use and the counter at 1, the result is "2".
  do id = std::to_string(nextWorkspaceId_++);
  while (workspaceIdTaken(id));
  return id;
}

bool TileManager::workspaceIdTaken(const std::string& workspaceId) const {
  return std::any_of(workspaces_.begin(), workspaces_.end(), [&](const Workspace& workspace) {
    return workspace.workspaceId == workspaceId;
  });
}

std::size_t TileManager::addWorkspace(WorkspaceLook look, bool show) {
  Workspace workspace;
  workspace.look = std::move(look);
  return insertWorkspace(std::move(workspace), workspaces_.size(), show);
}

std::size_t TileManager::insertWorkspace(Workspace workspace, std::size_t index, bool show) {
  // Ids must stay unique, so an empty or taken one is replaced before the workspace joins the
  // list.
  if (workspace.workspaceId.empty() || workspaceIdTaken(workspace.workspaceId))
    workspace.workspaceId = makeWorkspaceId();
  keepActiveTileValid(workspace);
  index = std::min(index, workspaces_.size());
  workspaces_.insert(workspaces_.begin() + static_cast<std::ptrdiff_t>(index),
                     std::move(workspace));
  // An insertion at or before the shown workspace moves it one place on. With index 1 shown,
  // inserting at 0 or 1 makes it 2, while inserting at 2 leaves it. This must precede the next
  // line, which picks the new workspace instead.
  if (index <= active_ && workspaces_.size() > 1) ++active_;
  if (show) active_ = index;
  shown().notified = false;
  notifyListeners();
  return index;
}

void TileManager::switchToWorkspace(std::size_t index) {
  if (index >= workspaces_.size() || index == active_) return;
  active_ = index;
  shown().notified = false;
  notifyListeners();
}

std::optional<Workspace> TileManager::takeWorkspace(std::size_t index) {
  if (index >= workspaces_.size()) return std::nullopt;
  // A copy, so the caller still has the tiles and look after the entry is emptied or erased. The
  // tile pointers in it are shared, not cloned.
  Workspace taken = workspaces_[index];
  if (workspaces_.size() == 1) {
    workspaces_[index].tiles.clear();
    workspaces_[index].activeTileId.reset();
    workspaces_[index].look = {};
  } else {
    workspaces_.erase(workspaces_.begin() + static_cast<std::ptrdiff_t>(index));
    // The one before takes its place on screen, as closing a tab shows its neighbour.
    if (active_ > index || active_ == workspaces_.size())
      --active_;
    else if (active_ == index && active_ > 0)
      --active_;
    shown().notified = false;
  }
  notifyListeners();
  return taken;
}

void TileManager::setWorkspaceLook(std::size_t index, WorkspaceLook look) {
  if (index >= workspaces_.size() || workspaces_[index].look == look) return;
  workspaces_[index].look = std::move(look);
  notifyListeners();
}

bool TileManager::moveTileToWorkspace(const std::string& tileId, std::size_t index) {
  const auto from = workspaceIndexOf(tileId);
  if (!from || index >= workspaces_.size() || *from == index) return false;
  Workspace& target = workspaces_[index];
  if (static_cast<std::int64_t>(target.tiles.size()) >= maxTiles_) return false;
  Workspace& source = workspaces_[*from];
  const auto place = placeIn(source.tiles, tileId);
  // Holds the tile while it is in neither list. The place is known to exist, because the workspace
  // was found by this same id.
  TilePtr tile = source.tiles[*place];
  source.tiles.erase(source.tiles.begin() + static_cast<std::ptrdiff_t>(*place));
  keepActiveTileValid(source);
  target.tiles.push_back(std::move(tile));
  target.activeTileId = tileId;
  notifyListeners();
  return true;
}

bool TileManager::appendTileTo(std::size_t index, TilePtr tile) {
  if (index >= workspaces_.size()) return false;
  Workspace& workspace = workspaces_[index];
  if (static_cast<std::int64_t>(workspace.tiles.size()) >= maxTiles_) return false;
  workspace.tiles.push_back(std::move(tile));
  // Gives the workspace an active tile only if it had no valid one, so the first tile added to an
  // empty workspace becomes active.
  keepActiveTileValid(workspace);
  notifyListeners();
  return true;
}

std::optional<std::size_t> TileManager::moveTilesToNewWorkspace(
    std::size_t index, const std::vector<std::string>& tileIds) {
  if (index >= workspaces_.size()) return std::nullopt;
  Workspace moved{makeWorkspaceId(), {}, {}, std::nullopt, false};
  moved.look.profileId = workspaces_[index].look.profileId;
  std::vector<TilePtr>& source = workspaces_[index].tiles;
  // Goes through the workspace's own list rather than the ids given, so unknown or repeated ids
  // add nothing. Each match is copied to the new list before its entry here is erased.
  std::erase_if(source, [&](const TilePtr& tile) {
    if (std::find(tileIds.begin(), tileIds.end(), tile->tileId) == tileIds.end()) return false;
    moved.tiles.push_back(tile);
    return true;
  });
  if (moved.tiles.empty()) return std::nullopt;
  keepActiveTileValid(workspaces_[index]);
  keepActiveTileValid(moved);
  // Inserting can move the workspaces in memory, so references into the list, such as source, must
  // not be used from here on.
  workspaces_.insert(workspaces_.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                     std::move(moved));
  // Only a shown workspace after the source is pushed on by one; when the source itself is shown,
  // the new one lands behind it and the index holds.
  if (index < active_) ++active_;
  notifyListeners();
  return index + 1;
}

void TileManager::markNotified(const std::string& tileId) {
  const auto index = workspaceIndexOf(tileId);
  // The shown workspace is not marked, and a second notification for a marked one tells the
  // listeners nothing new. Switching to the workspace clears the mark.
  if (!index || *index == active_ || workspaces_[*index].notified) return;
  workspaces_[*index].notified = true;
  notifyListeners();
}

}  // namespace quill
