#include "core/app/session_keeper.h"

#include <algorithm>
#include <set>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "core/config/tile_state_store.h"

namespace quill {

SessionKeeper::SessionKeeper(EventLoop& loop, FileQueue& files, SaveTracker& saves,
                             SessionParts parts, FocusPolicy& focus, Milliseconds saveDelay,
                             std::vector<ExitFlush> exitFlushes, std::function<void()> changed)
    : loop_(loop),
      files_(files),
      saves_(saves),
      parts_(parts),
      focus_(focus),
      saveDelay_(saveDelay),
      exitFlushes_(std::move(exitFlushes)),
      changed_(std::move(changed)) {}

void SessionKeeper::attachListeners() {
  if (listeners_) return;
  listeners_ = Listeners{parts_.tiles.addListener([this] { scheduleSave(); }),
                         parts_.layout.addListener([this] { scheduleSave(); }),
                         parts_.visibility.addListener([this] { scheduleSave(); })};
}

void SessionKeeper::detachListeners() {
  if (!listeners_) return;
  parts_.tiles.removeListener(listeners_->tiles);
  parts_.layout.removeListener(listeners_->layout);
  parts_.visibility.removeListener(listeners_->visibility);
  listeners_.reset();
}

void SessionKeeper::scheduleSave() {
  if (saveHolds_ > 0) return;
  // Debounced: a burst of changes (a drag, a restore) is written once, after it settles.
  saveTimer_ = loop_.startTimer(saveDelay_, [this] {
    saveTimer_.reset();
    saves_.start(SavedData::session, sessionPath(), [this] { return save(); });
  });
}

Task<void> SessionKeeper::save() {
  SessionData session;
  for (const Workspace& shown : parts_.tiles.workspaces()) {
    SessionWorkspace workspace;
    workspace.workspaceId = shown.workspaceId;
    const WorkspaceLayout layout = parts_.workspaceLayouts.layoutOf(shown.workspaceId);
    workspace.layout = layout.layout;
    workspace.tileShares = layout.tileShares;
    workspace.name = shown.look.name;
    workspace.color = shown.look.color;
    workspace.profileId = shown.look.profileId;
    if (auto unread = unreadWorkspaceMembers_.find(shown.workspaceId);
        unread != unreadWorkspaceMembers_.end())
      workspace.unread = unread->second;
    for (const TilePtr& tile : shown.tiles) {
      if (parts_.isPrivate && parts_.isPrivate(tile->profileId)) continue;
      SessionTile saved;
      saved.url = tile->url;
      saved.profileId = tile->profileId;
      saved.stateKey = tile->stateKey;
      saved.zoom = tile->zoom;
      saved.unread = unreadSessionMembers(tile->unreadSessionMembers);
      workspace.tiles.push_back(std::move(saved));
    }
    session.workspaces.push_back(std::move(workspace));
  }
  session.activeWorkspaceId = parts_.tiles.activeWorkspace().workspaceId;
  session.barsVisible = parts_.visibility.topBarVisible() && parts_.visibility.tileBarsVisible();
  session.unread = unreadSessionMembers_;
  co_await saveSession(files_, std::move(session));
}

Task<void> SessionKeeper::restore() {
  SaveHold hold = holdSaves();
  std::optional<SessionData> session = co_await loadSession(files_);
  if (disposed_) co_return;
  if (!session) {
    hold.release();
    restoreStartedOpenings_ = true;
    notifyChanged();
    co_return;
  }
  splitOversizedWorkspaces(*session, parts_.tiles.maxTiles());
  std::vector<SessionWorkspace>& workspaces = session->workspaces;
  auto chosen = std::find_if(workspaces.begin(), workspaces.end(), [&](const auto& workspace) {
    return workspace.workspaceId == session->activeWorkspaceId;
  });
  const std::size_t shownIndex =
      chosen == workspaces.end() ? 0 : static_cast<std::size_t>(chosen - workspaces.begin());
  std::vector<std::vector<std::string>> states;
  std::set<std::string> seen;
  for (SessionWorkspace& workspace : workspaces) {
    states.push_back(co_await loadTileStates(workspace.tiles, seen));
    if (disposed_) co_return;
  }
  removeUnreferencedTileStates(workspaces);
  unreadSessionMembers_ = session->unread;
  parts_.visibility.setVisibility(session->barsVisible, session->barsVisible);
  restoreStartedOpenings_ = true;
  makeRestoredWorkspaces(workspaces);
  const bool anyTile = std::any_of(workspaces.begin(), workspaces.end(),
                                   [](const auto& workspace) { return !workspace.tiles.empty(); });
  if (!anyTile) {
    parts_.tiles.switchToWorkspace(shownIndex);
    hold.release();
    notifyChanged();
    co_return;
  }
  // Each opening goes into the shown workspace before it first waits.
  focus_.setRestoringTiles(true);
  // Shown first: the tiles of the others are off screen from the start, and stay asleep.
  if (parts_.keepAsleep) parts_.tiles.switchToWorkspace(shownIndex);
  for (std::size_t i = 0; i < workspaces.size(); ++i) {
    if (i != shownIndex && parts_.keepAsleep) {
      addSleepingWorkspace(i, workspaces[i], states[i]);
      continue;
    }
    parts_.tiles.switchToWorkspace(i);
    openRestoredWorkspace(i, workspaces[i], states[i]);
  }
  focus_.setRestoringTiles(false);
  parts_.tiles.switchToWorkspace(shownIndex);
  // The start's own wish: a field the user has clicked into by then keeps the focus.
  if (const TilePtr first = parts_.tiles.activeTile(); first && !first->tileId.empty())
    focus_.fulfilFocusWishAfterFrame(first->tileId, UserFocus::yieldTo);
  hold.release();
  scheduleSave();
}

void SessionKeeper::makeRestoredWorkspaces(const std::vector<SessionWorkspace>& workspaces) {
  for (std::size_t i = 0; i < workspaces.size(); ++i) {
    const SessionWorkspace& saved = workspaces[i];
    WorkspaceLook look{saved.name, saved.color, saved.profileId};
    // The first takes the place of the one the app starts with.
    if (i == 0 && parts_.tiles.workspaces().size() == 1)
      parts_.tiles.setWorkspaceLook(0, std::move(look));
    else
      parts_.tiles.addWorkspace(std::move(look), false);
    parts_.workspaceLayouts.setLayoutOf(parts_.tiles.workspaces()[i].workspaceId,
                                        {saved.layout, saved.tileShares});
    if (!saved.unread.empty())
      unreadWorkspaceMembers_[parts_.tiles.workspaces()[i].workspaceId] = saved.unread;
  }
}

void SessionKeeper::openRestoredWorkspace(std::size_t index, const SessionWorkspace& workspace,
                                          const std::vector<std::string>& states) {
  if (workspace.tiles.empty()) return;
  // Each opening inserts at the front before it first waits, so starting them from the last
  // saved tile to the first leaves the list in the saved order.
  for (std::size_t i = workspace.tiles.size(); i-- > 0;)
    runWithoutWaiting(parts_.controller.openSavedTile(workspace.tiles[i], states[i]),
                      "Restoring a saved tile");
  if (parts_.tiles.activeWorkspaceIndex() == index) parts_.tiles.switchToIndex(0);
}

void SessionKeeper::addSleepingWorkspace(std::size_t index, const SessionWorkspace& workspace,
                                         const std::vector<std::string>& states) {
  for (std::size_t i = 0; i < workspace.tiles.size(); ++i) {
    if (const TilePtr tile = parts_.controller.addTileWithoutView(index, workspace.tiles[i]))
      parts_.keepAsleep(tile->tileId, states[i]);
  }
}

Task<std::vector<std::string>> SessionKeeper::loadTileStates(std::vector<SessionTile>& tiles,
                                                             std::set<std::string>& seen) {
  std::vector<std::string> states;
  for (SessionTile& tile : tiles) {
    // Two tiles must never write one file.
    if (!tile.stateKey.empty() && !seen.insert(tile.stateKey).second) tile.stateKey.clear();
    std::optional<std::string> state;
    if (!tile.stateKey.empty()) state = co_await loadTileState(files_, tile.stateKey);
    states.push_back(state.value_or(""));
  }
  co_return states;
}

// States of tiles that closed while their removal could not happen (the program was killed).
void SessionKeeper::removeUnreferencedTileStates(const std::vector<SessionWorkspace>& workspaces) {
  std::set<std::string> referenced;
  for (const SessionWorkspace& workspace : workspaces) {
    for (const SessionTile& tile : workspace.tiles) referenced.insert(tile.stateKey);
  }
  for (const std::string& key : storedStateKeys()) {
    if (!referenced.count(key))
      runWithoutWaiting(removeTileState(files_, key), "Removing the saved state of a closed tile");
  }
}

SessionKeeper::SaveHold::SaveHold(SessionKeeper& keeper) : keeper_(&keeper) {
  ++keeper.saveHolds_;
}

void SessionKeeper::SaveHold::release() {
  if (keeper_) --std::exchange(keeper_, nullptr)->saveHolds_;
}

SessionKeeper::SaveHold SessionKeeper::holdSaves() {
  saveTimer_.reset();
  return SaveHold(*this);
}

Task<bool> SessionKeeper::onExitRequested() {
  // Each save logs its own failure: one that fails does not keep the others from their turn.
  // Quitting before the restore has opened anything must not replace a good session file with
  // an empty one.
  const std::uint64_t beforeTheFlush = saves_.attemptMark();
  if (restoreStartedOpenings_) {
    if (saveTimer_) debugLog("[Session] Saving a change still waiting for its save delay");
    saveTimer_.reset();
    co_await parts_.tileStates.captureAll();
    Task<void> saving = saves_.run(SavedData::session, sessionPath(), [this] { return save(); });
    co_await saving;
  }
  for (const ExitFlush& flush : exitFlushes_) {
    Task<void> flushing = flush();
    co_await flushing;
  }
  // The settings and whatever else failed before and was not tried again above.
  Task<void> retrying = saves_.retryFailing(beforeTheFlush);
  co_await retrying;
  // A save whose delay ended just before is on the worker, out of reach of the flushes above.
  co_await files_.whenIdle();
  co_return true;
}

void SessionKeeper::dispose() {
  disposed_ = true;
  saveTimer_.reset();
  detachListeners();
}

void SessionKeeper::notifyChanged() {
  if (changed_) changed_();
}

}  // namespace quill
