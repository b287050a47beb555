#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/address_field_model.h"
#include "core/app/completion_index.h"
#include "core/app/history_model.h"
#include "core/app/settings_dialog_model.h"
#include "core/app/tile_record.h"
#include "core/app/tile_state_keeper.h"
#include "core/app/update_source.h"
#include "core/async/event_loop.h"
#include "core/browser/browser_controller.h"
#include "core/channel/method_channel.h"
#include "core/config/app_config.h"
#include "core/config/app_info_config.h"
#include "core/config/history_store.h"
#include "core/downloads/download_manager.h"
#include "core/hotkeys/hotkey_manager.h"
#include "core/hotkeys/keyboard_hub.h"
#include "core/hotkeys/tile_arrangement_keys.h"
#include "core/hotkeys/ui_visibility_state.h"
#include "core/layout/layout_manager.h"
#include "core/layout/tile_sizing.h"
#include "core/notifications/notification_manager.h"
#include "core/notifications/save_tracker.h"
#include "core/page/page_tools.h"
#include "core/page/unresponsive_pages.h"
#include "core/permissions/permission_coordinator.h"
#include "core/tiles/closed_tiles.h"
#include "core/tiles/tile_manager.h"
#include "core/utils/file_queue.h"
#include "core/webview/webview_host.h"

namespace quill {

// What the coordinator uses from outside: the loop, the channel end, the keyboard, the network
// and the files. Tests hand in stand-ins for the far sides.
struct AppEnvironment {
  EventLoop& loop;
  ChannelEndpoint& channel;
  KeyboardHub& keyboard;
  NetworkProbes& probes;
  FileQueue& files;
  LatestVersionSource& versions;
  // Hands a link (also a file:// link) to the desktop's default application for it; false
  // when it could not.
  std::function<bool(const std::string& url)> openUrlExternally;
  // The desktop's notification service; none: pages' notifications are not shown.
  DesktopNotifier* notifier = nullptr;
  // Shows a file selected in the desktop's file manager; unset: its folder is opened instead.
  std::function<void(const std::string& path)> showInFolder = nullptr;
};

// What the screens do for the coordinator. Unset hooks do nothing.
struct ScreenHooks {
  // Runs the callback after the next frame has been drawn.
  std::function<void(std::function<void()>)> afterNextFrame;
  // Takes the keyboard focus from whatever widget of the app holds it.
  std::function<void()> clearUiFocus;
  std::function<void()> openHelpDialog;
  // Moves the keyboard focus into the tile's page (its web view).
  std::function<void(const std::string& tileId)> focusPage;
  std::function<void()> openSettingsDialog;
};

// The application coordinator: owns every manager, reacts to the host's events, keeps the
// per-tile address-field state, the history and the session. Its listeners are asked to rebuild
// the screen.
class BrowserAppState : public Observable {
 public:
  static constexpr Milliseconds kSaveDelay{400};
  static constexpr Milliseconds kUpdateInterval{24 * 60 * 60 * 1000};

  BrowserAppState(AppEnvironment environment, AppConfig config, AppInfoConfig appInfo,
                  ScreenHooks hooks = {});
  ~BrowserAppState();
  BrowserAppState(const BrowserAppState&) = delete;
  BrowserAppState& operator=(const BrowserAppState&) = delete;

  void initState();
  void dispose();

  // --- configuration and lifecycle
  const AppConfig& config() const { return config_; }
  const AppInfoConfig& appInfo() const { return appInfo_; }
  EventLoop& environmentLoop() { return environment_.loop; }
  Task<void> applyConfig(AppConfig config);
  Task<void> trimTilesToMax(std::int64_t maxTiles);
  Task<void> reassignMissingProfiles(AppConfig config);
  // Writes every pending or failed save (session, tile states, history, downloads, site
  // permissions, zoom levels) and answers that the app may exit (always true).
  Task<bool> onExitRequested();
  Task<void> clearAllData();

  // --- managers
  WebViewHost& webviewHost() { return *webviewHost_; }
  TileManager& tileManager() { return *tileManager_; }
  LayoutManager& layoutManager() { return *layoutManager_; }
  BrowserController& browserController() { return *browserController_; }
  UiVisibilityState& uiVisibility() { return *uiVisibility_; }
  NotificationManager& notificationManager() { return *notificationManager_; }
  HotkeyManager& hotkeyManager() { return *hotkeyManager_; }
  TileSizing& tileSizing() { return *tileSizing_; }
  SitePermissions& sitePermissions() { return permissions_->permissions(); }
  const WebNotifications& webNotifications() const { return permissions_->notifications(); }
  // The user activated a page's notification on the desktop.
  void activateWebNotification(const std::string& tileId, std::int64_t pageNotificationId) {
    permissions_->activateNotification(tileId, pageNotificationId);
  }
  DownloadManager& downloads() { return *downloads_; }
  PageTools& pageTools() { return *pageTools_; }
  // Which files could not be saved, and why.
  SaveTracker& saveTracker() { return *saves_; }
  UnresponsivePages& unresponsivePages() { return *unresponsivePages_; }

  // --- events and tiles
  void handleNewTileRequest(const NewTileRequest& request);
  void handleTileEvicted(const EvictedTileInfo& evicted, std::int64_t index,
                         const std::string& newTileId);
  Task<void> handleUndoEviction(EvictionState state);
  // Opens the tile closed last in this run again; nothing when none is left.
  Task<void> reopenClosedTile();
  const ClosedTiles& closedTiles() const { return closedTiles_; }
  bool isFullScreen() const { return isFullScreen_; }
  // False until the saved session has been read and its tiles are being opened.
  bool sessionRestoreStarted() const { return restoreStartedOpenings_; }

  // --- navigation
  void submitUrl(const TileInfo& tile, const std::string& text);
  void handleNavigationEvent(const NavigationEvent& event);
  void handleNavigationError(const NavigationError& error);
  void handleActiveTileChange();
  // Called by the tile area before it builds the tiles: fields the user has not typed over
  // show their tile's address. (Records themselves follow the tile list as it changes.)
  void syncUrlControllers(const std::vector<TilePtr>& tiles);
  std::shared_ptr<AddressFieldModel> addressField(const std::string& tileId) const;
  bool isLoading(const std::string& tileId) const;
  std::optional<NavigationFailure> navigationFailure(const std::string& tileId) const;
  std::string displayedUrl(const std::string& tileId) const;
  std::string pageTitle(const std::string& tileId) const;
  std::string hoveredLink(const std::string& tileId) const;
  // The active tile's page title followed by the application's name.
  std::string windowTitle() const;

  // --- keyboard focus
  // The page when the tile shows one, else its address field.
  FocusWish focusWish(const std::string& tileId) const;
  // Makes the tile active where the focus already is (a press in it, or the focus moved into
  // it): nothing else takes the focus.
  void activateTileInPlace(const std::string& tileId);
  // The active tile's address field takes the focus with its text selected.
  void focusActiveAddressField();
  // Escape in the field: its tile's address comes back and the page has the focus again.
  void cancelAddressEdit(const std::string& tileId);
  // The focus went elsewhere: text typed but not submitted gives way to the tile's address.
  void addressFieldLeft(const std::string& tileId);

  // --- history
  Task<void> loadHistory();
  void recordHistoryUrl(const std::string& url, std::int64_t profileId);
  // Without a profile: everyone's history, and the file goes.
  Task<void> clearHistory(std::optional<std::int64_t> profileId = std::nullopt);
  // The address field's completions in the tile: its own profile's addresses, or every
  // profile's when history is shared.
  std::vector<std::string> suggestionsFor(const std::string& tileId, std::string_view text) const;
  const HistoryData& historyEntries() const { return history_->entries(); }
  std::vector<HistoryEntry> sortedHistory() const {
    return buildSortedHistoryEntries(history_->entries());
  }
  const CompletionIndex& completionIndex() const { return history_->completionIndex(); }

  // --- session
  Task<void> restoreSession();
  void scheduleSaveSession();
  Task<void> saveSession();
  void attachSessionListeners();
  void detachSessionListeners();

  // --- update check
  void scheduleUpdateChecks();
  Task<void> checkForUpdates();
  bool updateAvailable() const { return updateAvailable_; }
  void openDownloadLink();
  void openExternalLink(const std::string& url);

  // --- command line
  // Each URL opens as a tile after the active one, in the profile given or else the active
  // tile's, and becomes the active tile. URLs of the launch itself wait for the session's restore.
  void openFromCommandLine(const std::vector<std::string>& urls,
                           std::optional<std::int64_t> profileId);

  // --- settings
  // Merges the dialog's values into settings.json and puts the result in force. Fails without
  // writing when the file cannot be read as settings (the configuration in force stays).
  Task<void> saveSettingsFromDialog(SettingsDraft draft);
  // Opens settings.json in the desktop's default application for it.
  Task<void> openSettingsFile();

  // --- dialogs (flags the screens keep here)
  bool helpDialogOpen = false;
  bool settingsDialogOpen = false;

 private:
  HotkeyTargets hotkeyTargets();
  DownloadDesktop downloadDesktop();
  void rebuild();
  void afterNextFrame(std::function<void()> action);
  // With `yieldToUser`, the focus stays where the user put it meanwhile (an address field).
  void focusAddressFieldAfterFrame(const std::string& tileId, bool onlyIfStillActive,
                                   bool yieldToUser = false);
  void fulfilFocusWishAfterFrame(const std::string& tileId, bool yieldToUser = false);
  bool anAddressFieldHasTheFocus() const;
  void focusPage(const std::string& tileId);
  void handleWebviewFocus(const std::string& tileId);
  Task<void> openTileForPage(std::string sourceTileId, std::optional<std::int64_t> profileId,
                             std::string url, bool activate);
  void syncTileRecords();
  TileRecord* findRecord(const std::string& tileId);
  const TileRecord* findRecord(const std::string& tileId) const;
  // The saved states of the session's tiles, by position; keys that are repeated lose theirs.
  Task<std::vector<std::string>> loadTileStates(std::vector<SessionTile>& tiles);
  void removeUnreferencedTileStates(const std::vector<SessionTile>& tiles);
  Task<void> restoreSessionThenCommandLine();
  Task<void> openCommandLineUrls();
  void handleTitleChange(const TileText& change);
  void handleLinkHover(const TileText& change);
  void sendProfilesToHost();

  AppEnvironment environment_;
  AppConfig config_;
  AppInfoConfig appInfo_;
  ScreenHooks hooks_;

  // Before the stores that save through it.
  std::unique_ptr<SaveTracker> saves_;
  std::unique_ptr<WebViewHost> webviewHost_;
  std::unique_ptr<TileManager> tileManager_;
  std::unique_ptr<LayoutManager> layoutManager_;
  std::unique_ptr<BrowserController> browserController_;
  std::unique_ptr<UiVisibilityState> uiVisibility_;
  std::unique_ptr<NotificationManager> notificationManager_;
  std::unique_ptr<HotkeyManager> hotkeyManager_;
  std::unique_ptr<TileSizing> tileSizing_;
  std::unique_ptr<TileArrangementKeys> tileArrangementKeys_;
  std::unique_ptr<TileStateKeeper> tileStates_;
  std::unique_ptr<PermissionCoordinator> permissions_;
  std::unique_ptr<DownloadManager> downloads_;
  std::unique_ptr<PageTools> pageTools_;
  std::unique_ptr<UnresponsivePages> unresponsivePages_;
  std::vector<Subscription> subscriptions_;
  std::optional<Observable::ListenerId> tileRecordListener_;
  std::optional<Observable::ListenerId> activeTileListener_;
  struct SessionListeners {
    Observable::ListenerId tiles;
    Observable::ListenerId layout;
    Observable::ListenerId visibility;
  };
  std::optional<SessionListeners> sessionListeners_;

  // One record per open tile, by tile id.
  std::map<std::string, TileRecord> records_;
  std::optional<std::string> lastActiveTileId_;
  // Set while a tile is made active where the focus already is.
  bool activatingInPlace_ = false;

  std::unique_ptr<HistoryModel> history_;
  std::optional<Observable::ListenerId> historyListener_;
  bool clearingAllData_ = false;
  bool pageOpeningInFlight_ = false;
  ClosedTiles closedTiles_;

  std::unique_ptr<Timer> sessionSaveTimer_;
  // The restore and clearing all data each hold one; saves resume when none is held.
  int sessionSaveSuppressions_ = 0;
  // Until the restore starts opening tiles, the file on disk is the only copy of the session.
  bool restoreStartedOpenings_ = false;
  // While the restore opens its tiles.
  bool restoringTiles_ = false;

  struct CommandLineOpening {
    std::string url;
    std::optional<std::int64_t> profileId;
  };
  // One after another, each after the tile the one before made active.
  std::deque<CommandLineOpening> commandLineOpenings_;
  bool restoreDone_ = false;
  bool openingCommandLineUrls_ = false;

  std::unique_ptr<Timer> updateCheckTimer_;
  bool updateAvailable_ = false;
  bool isFullScreen_ = false;
  bool mounted_ = false;
};

}  // namespace quill
