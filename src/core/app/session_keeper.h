#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "core/app/focus_policy.h"
#include "core/app/tile_state_keeper.h"
#include "core/browser/browser_controller.h"
#include "core/config/private_profile.h"
#include "core/config/session_store.h"
#include "core/hotkeys/ui_visibility_state.h"
#include "core/layout/layout_manager.h"
#include "core/layout/workspace_layouts.h"
#include "core/notifications/save_tracker.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// What the session is made of, and who opens its tiles again.
struct SessionParts {
  TileManager& tiles;
  LayoutManager& layout;
  UiVisibilityState& visibility;
  BrowserController& controller;
  TileStateKeeper& tileStates;
  WorkspaceLayouts& workspaceLayouts;
  // A private profile's tiles are left out of the file and are not opened again.
  IsPrivateProfile isPrivate = {};
  // Given: the workspaces not shown get their tiles without views, each handed here with the
  // state it wakes with; without: every tile's view is made at once.
  std::function<void(const std::string& tileId, std::string sessionState)> keepAsleep = {};
};

// Keeps the session in its file: saves each change after a delay, restores the saved session at
// the start, and writes everything still pending when the program exits.
class SessionKeeper {
 public:
  // Each flush writes one other store's pending changes at the exit.
  using ExitFlush = std::function<Task<void>()>;

  // Holds off saves while it lives; holds may nest, and saves resume when none is left.
  class SaveHold {
   public:
    SaveHold(SaveHold&& other) noexcept : keeper_(std::exchange(other.keeper_, nullptr)) {}
    SaveHold& operator=(SaveHold&&) = delete;
    ~SaveHold() { release(); }
    // Ends the hold before its owner goes.
    void release();

   private:
    friend class SessionKeeper;
    explicit SaveHold(SessionKeeper& keeper);

    SessionKeeper* keeper_;
  };

  SessionKeeper(EventLoop& loop, FileQueue& files, SaveTracker& saves, SessionParts parts,
                FocusPolicy& focus, Milliseconds saveDelay, std::vector<ExitFlush> exitFlushes,
                std::function<void()> changed);
  SessionKeeper(const SessionKeeper&) = delete;
  SessionKeeper& operator=(const SessionKeeper&) = delete;

  // Saves follow the tiles, the layout and the bars while attached.
  void attachListeners();
  void detachListeners();
  void scheduleSave();
  Task<void> save();
  Task<void> restore();
  // False until the saved session has been read and its tiles are being opened.
  bool restoreStarted() const { return restoreStartedOpenings_; }
  // Drops a pending save and holds off new ones while the hold lives.
  [[nodiscard]] SaveHold holdSaves();
  // Writes every pending or failed save (the session, its tiles' states and the other stores)
  // and answers that the app may exit (always true).
  Task<bool> onExitRequested();
  void dispose();

 private:
  // The saved states of the session's tiles, by position; keys that are repeated (also in
  // another workspace) lose theirs.
  Task<std::vector<std::string>> loadTileStates(std::vector<SessionTile>& tiles,
                                                std::set<std::string>& seen);
  void removeUnreferencedTileStates(const std::vector<SessionWorkspace>& workspaces);
  void makeRestoredWorkspaces(const std::vector<SessionWorkspace>& workspaces);
  // Makes the workspace's tiles and their web views; the one place a restored workspace's
  // pages start, for all workspaces alike.
  void openRestoredWorkspace(std::size_t index, const SessionWorkspace& workspace,
                             const std::vector<std::string>& states);
  // A workspace not shown: its tiles without views, asleep until it is first shown.
  void addSleepingWorkspace(std::size_t index, const SessionWorkspace& workspace,
                            const std::vector<std::string>& states);
  void notifyChanged();

  EventLoop& loop_;
  FileQueue& files_;
  SaveTracker& saves_;
  SessionParts parts_;
  FocusPolicy& focus_;
  Milliseconds saveDelay_;
  std::vector<ExitFlush> exitFlushes_;
  std::function<void()> changed_;

  struct Listeners {
    Observable::ListenerId tiles;
    Observable::ListenerId layout;
    Observable::ListenerId visibility;
  };
  std::optional<Listeners> listeners_;
  std::unique_ptr<Timer> saveTimer_;
  // The restore and clearing all data each hold one; saves resume when none is held.
  int saveHolds_ = 0;
  // Until the restore starts opening tiles, the file on disk is the only copy of the session.
  bool restoreStartedOpenings_ = false;
  bool disposed_ = false;
  // What a newer version wrote in the file beside what this one reads, written back with each
  // save: the session's own members, and each restored workspace's by its id.
  Json unreadSessionMembers_ = Json::object();
  std::map<std::string, Json> unreadWorkspaceMembers_;
};

}  // namespace quill
