/*
 * Gathers everything the running browser is made of into one owning object, and bundles what that
 * object needs from outside into a struct passed to its constructor. The owner supplies the
 * environment, two configurations and optional screen hooks, and screens then reach the parts
 * through accessors that lend references. Nearly all parts sit behind unique pointers, so they can
 * be built step by step in the private build methods instead of all in the initializer list.
 * Changes to the configuration come back in through one asynchronous call, and listeners attach
 * through the Observable base. The order of the data members matters, because it decides which
 * parts are still alive while others are torn down.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/async/event_loop.h"
#include "base/channel/method_channel.h"
#include "base/utils/file_queue.h"
#include "core/app/address_completion.h"
#include "core/app/all_data_reset.h"
#include "core/app/browsing_history.h"
#include "core/app/command_line_openings.h"
#include "core/app/completion_index.h"
#include "core/app/external_links.h"
#include "core/app/focus_policy.h"
#include "core/app/history_browser.h"
#include "core/app/history_model.h"
#include "core/app/page_openings.h"
#include "core/app/page_switcher.h"
#include "core/app/private_profile_openings.h"
#include "core/app/screen_hooks.h"
#include "core/app/session_keeper.h"
#include "core/app/settings_dialog_model.h"
#include "core/app/settings_writer.h"
#include "core/app/tile_bookmarks.h"
#include "core/app/tile_config_fit.h"
#include "core/app/tile_navigation.h"
#include "core/app/tile_page_states.h"
#include "core/app/tile_sleeper.h"
#include "core/app/tile_state_keeper.h"
#include "core/app/update_check.h"
#include "core/app/update_source.h"
#include "core/app/window_full_screen_notice.h"
#include "core/app/workspace_actions.h"
#include "core/app/workspace_bookmarks.h"
#include "core/app/workspace_questions.h"
#include "core/blocking/blocking_allowances.h"
#include "core/blocking/blocking_shield.h"
#include "core/blocking/content_blocking.h"
#include "core/bookmarks/bookmark_store.h"
#include "core/browser/browser_controller.h"
#include "core/config/app_config.h"
#include "core/config/app_info_config.h"
#include "core/config/history_store.h"
#include "core/downloads/download_manager.h"
#include "core/downloads/downloads_progress.h"
#include "core/hotkeys/hotkey_manager.h"
#include "core/hotkeys/keyboard_hub.h"
#include "core/hotkeys/tile_arrangement_keys.h"
#include "core/hotkeys/tile_cycling_keys.h"
#include "core/hotkeys/ui_visibility_state.h"
#include "core/hotkeys/workspace_keys.h"
#include "core/layout/layout_manager.h"
#include "core/layout/layout_notice.h"
#include "core/layout/tile_sizing.h"
#include "core/layout/workspace_layouts.h"
#include "core/notifications/closed_workspace_notice.h"
#include "core/notifications/notification_manager.h"
#include "core/notifications/save_tracker.h"
#include "core/page/page_tools.h"
#include "core/page/reader_mode.h"
#include "core/page/tile_activity.h"
#include "core/page/unresponsive_pages.h"
#include "core/page/waiting_dialogs.h"
#include "core/permissions/permission_coordinator.h"
#include "core/tiles/closed_tiles.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// What the coordinator uses from outside: the loop, the channel end, the keyboard, the network
// and the files. Tests hand in stand-ins for the far sides.
struct AppEnvironment {
  // The six references have no default, so an environment can't be made without them. They are
  // borrowed, not owned: copying the struct copies the references, and each object behind them
  // must outlive every copy, including the one the app state keeps.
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
  // Where filter lists are downloaded from; none: no page is blocked.
  FilterListFetcher* filterLists = nullptr;
  // Asks the user where a file they chose to "Save As" goes (see DownloadDesktop).
  decltype(DownloadDesktop::chooseSaveFile) chooseSaveFile = nullptr;
};

// The composition root of the application: builds the managers and the classes that carry its
// behaviour, wires their subscriptions and hands them out. Its listeners are asked to rebuild
// the screen.
class BrowserAppState : public Observable {
 public:
  // The type carries the unit, so this is 0.4 seconds. It is a public compile-time constant, so
  // code outside the class can wait by the same value instead of repeating the number.
  static constexpr Milliseconds kSaveDelay{400};

  // All four arguments are taken by value, so the caller's config objects may change or go away
  // afterwards. That does not hold for what the environment points to, since only its references
  // and pointers are copied.
  BrowserAppState(AppEnvironment environment, AppConfig config, AppInfoConfig appInfo,
                  ScreenHooks hooks = {});
  // Defined out of line. After its body has run, the members go in reverse order of declaration,
  // so work that needs several parts at once belongs in the body or in dispose().
  ~BrowserAppState();
  // Deleting the copy operations also keeps the compiler from supplying moves. The object
  // therefore stays at one address for life, which callbacks and parts that hold a pointer or
  // reference to it depend on.
  BrowserAppState(const BrowserAppState&) = delete;
  BrowserAppState& operator=(const BrowserAppState&) = delete;

  // A step apart from construction, so an owner can add its listeners to the finished object
  // before making this call.
  void initState();
  void dispose();

  // --- configuration
  const AppConfig& config() const { return config_; }
  // Like config(), this lends the member itself rather than a copy. A caller that needs the values
  // to stay as they are across a later change must copy them.
  const AppInfoConfig& appInfo() const { return appInfo_; }
  EventLoop& environmentLoop() { return environment_.loop; }
  // Puts the configuration in force in every part of the app.
  Task<void> applyConfig(AppConfig config);

  // --- managers
  WebViewHost& webviewHost() { return *webviewHost_; }
  // These accessors dereference their pointer without a check, so calling one before its part is
  // built, or after it is reset, is undefined behaviour. The reference gives no ownership and must
  // not be kept beyond this object's life.
  TileManager& tileManager() { return *tileManager_; }
  LayoutManager& layoutManager() { return *layoutManager_; }
  WorkspaceLayouts& workspaceLayouts() { return *workspaceLayouts_; }
  WorkspaceActions& workspaces() { return *workspaceActions_; }
  ClosedWorkspaceNotice& closedWorkspaceNotice() { return *closedWorkspaces_; }
  PageSwitcher& pageSwitcher() { return *pageSwitcher_; }
  BrowserController& browserController() { return *browserController_; }
  UiVisibilityState& uiVisibility() { return *uiVisibility_; }
  NotificationManager& notificationManager() { return *notificationManager_; }
  RefusedOpeningsNotice& refusedOpeningsNotice() { return *refusedOpenings_; }
  HotkeyManager& hotkeyManager() { return *hotkeyManager_; }
  // Comes from the environment, so unlike its neighbours it is not owned here and exists before
  // any part is built.
  KeyboardHub& keyboard() { return environment_.keyboard; }
  TileSizing& tileSizing() { return *tileSizing_; }
  // The coordinator itself is not handed out. Only its permissions, its notifications (read-only)
  // and the activation call below can be reached from outside.
  SitePermissions& sitePermissions() { return permissions_->permissions(); }
  const WebNotifications& webNotifications() const { return permissions_->notifications(); }
  // The user activated a page's notification on the desktop.
  void activateWebNotification(const std::string& tileId, std::int64_t pageNotificationId) {
    // Both ids are passed on unchanged and nothing is checked here, so an id whose tile has since
    // closed is for the coordinator to deal with.
    permissions_->activateNotification(tileId, pageNotificationId);
  }
  DownloadManager& downloads() { return *downloads_; }
  DownloadsProgress& downloadsProgress() { return *downloadsProgress_; }
  PageTools& pageTools() { return *pageTools_; }
  TileActivity& tileActivity() { return *tileActivity_; }
  ReaderMode& readerMode() { return *readerMode_; }
  BlockingAllowances& blockingAllowances() { return *blockingAllowances_; }
  // The shield of the tile's page, and its actions: each reloads the page.
  BlockingShield blockingShield(const std::string& tileId) const;
  void toggleSiteBlocking(const std::string& tileId);
  void reloadWithoutBlocking(const std::string& tileId);
  // Which files could not be saved, and why.
  SaveTracker& saveTracker() { return *saves_; }
  UnresponsivePages& unresponsivePages() { return *unresponsivePages_; }
  WaitingDialogs& waitingDialogs() { return *waitingDialogs_; }
  WorkspaceQuestions& workspaceQuestions() { return *workspaceQuestions_; }
  bool isFullScreen() const { return isFullScreen_; }
  const WindowFullScreenNotice& windowFullScreenNotice() const { return *windowFullScreenNotice_; }
  LayoutNotice& layoutNotice() { return *layoutNotice_; }

  // --- what the app does, each in a class of its own
  TilePageStates& pageStates() { return *pageStates_; }
  // The const overloads let code that holds a const app state read these parts. They have to spell
  // out the const, because a const unique_ptr still gives out a mutable object.
  const TilePageStates& pageStates() const { return *pageStates_; }
  TileNavigation& navigation() { return *navigation_; }
  FocusPolicy& focus() { return *focus_; }
  const FocusPolicy& focus() const { return *focus_; }
  PageOpenings& pageOpenings() { return *pageOpenings_; }
  SessionKeeper& session() { return *session_; }
  TileSleeper& tileSleeper() { return *tileSleeper_; }
  CommandLineOpenings& commandLine() { return *commandLine_; }
  PrivateProfileOpenings& privateProfiles() { return *privateProfiles_; }
  UpdateCheck& updateCheck() { return *updateCheck_; }
  const UpdateCheck& updateCheck() const { return *updateCheck_; }
  SettingsWriter& settingsWriter() { return *settingsWriter_; }
  // Held by value rather than behind a pointer, so it exists as soon as the member initializers
  // have run.
  ExternalLinks& externalLinks() { return externalLinks_; }
  // Returns browsingHistory_, not history_. The HistoryModel in history_ has no accessor, so the
  // two are easy to mix up when adding code here.
  BrowsingHistory& history() { return *browsingHistory_; }
  const BrowsingHistory& history() const { return *browsingHistory_; }
  BookmarkStore& bookmarkStore() { return *bookmarks_; }
  TileBookmarks& tileBookmarks() { return *tileBookmarks_; }
  HistoryBrowser& historyBrowser() { return *historyBrowser_; }
  WorkspaceBookmarks& workspaceBookmarks() { return *workspaceBookmarks_; }
  const AddressCompletion& addressCompletion() const { return *addressCompletion_; }
  AllDataReset& dataReset() { return *dataReset_; }

 private:
  HotkeyTargets hotkeyTargets();
  DownloadDesktop downloadDesktop();
  void buildBehaviour();
  void buildTileSleeper();
  void buildSessionKeeper();
  void buildDataReset();
  // Returned by value, so each part that needs it can hold its own instead of a reference into
  // this object.
  IsPrivateProfile isPrivateProfile() const;
  // Each store that writes what a tile did leaves a private profile's out.
  void keepNothingOfPrivateProfiles();
  void subscribeToHost();
  void rebuild();
  // The task works on this object's members, so the object must stay alive until the task has
  // finished.
  Task<void> restoreSessionThenCommandLine();
  void sendProfilesToHost();

  // Declared first and so destroyed last among the members: the references and callbacks in it
  // remain usable while every part below is being torn down.
  AppEnvironment environment_;
  AppConfig config_;
  AppInfoConfig appInfo_;
  ScreenHooks hooks_;
  ExternalLinks externalLinks_;

  // Before the stores that save through it.
  std::unique_ptr<SaveTracker> saves_;
  // Members are destroyed from the bottom up: blockingAllowances_ goes before contentBlocking_,
  // that before dataReset_, and so on up to webviewHost_ and finally saves_. A part that uses
  // another in its destructor must be declared below it. The order here does not fix the order of
  // building, since a pointer can be filled at any time.
  std::unique_ptr<WebViewHost> webviewHost_;
  std::unique_ptr<TileManager> tileManager_;
  std::unique_ptr<LayoutManager> layoutManager_;
  std::unique_ptr<WorkspaceLayouts> workspaceLayouts_;
  std::unique_ptr<BrowserController> browserController_;
  std::unique_ptr<UiVisibilityState> uiVisibility_;
  std::unique_ptr<NotificationManager> notificationManager_;
  std::unique_ptr<RefusedOpeningsNotice> refusedOpenings_;
  std::unique_ptr<HotkeyManager> hotkeyManager_;
  std::unique_ptr<TileSizing> tileSizing_;
  // Held without an accessor, as are tileCyclingKeys_, workspaceKeys_, tileStates_, tileConfigFit_
  // and contentBlocking_. They are owned here to keep them alive, and other code can't reach them
  // through this class.
  std::unique_ptr<TileArrangementKeys> tileArrangementKeys_;
  std::unique_ptr<TileCyclingKeys> tileCyclingKeys_;
  std::unique_ptr<ClosedWorkspaceNotice> closedWorkspaces_;
  std::unique_ptr<WorkspaceActions> workspaceActions_;
  std::unique_ptr<WorkspaceKeys> workspaceKeys_;
  std::unique_ptr<PageSwitcher> pageSwitcher_;
  std::unique_ptr<TileStateKeeper> tileStates_;
  std::unique_ptr<PermissionCoordinator> permissions_;
  std::unique_ptr<DownloadManager> downloads_;
  std::unique_ptr<DownloadsProgress> downloadsProgress_;
  std::unique_ptr<PageTools> pageTools_;
  std::unique_ptr<TileActivity> tileActivity_;
  std::unique_ptr<ReaderMode> readerMode_;
  std::unique_ptr<UnresponsivePages> unresponsivePages_;
  std::unique_ptr<WaitingDialogs> waitingDialogs_;
  std::unique_ptr<WorkspaceQuestions> workspaceQuestions_;
  std::unique_ptr<WindowFullScreenNotice> windowFullScreenNotice_;
  std::unique_ptr<LayoutNotice> layoutNotice_;
  std::unique_ptr<HistoryModel> history_;
  std::unique_ptr<BookmarkStore> bookmarks_;
  std::unique_ptr<TileBookmarks> tileBookmarks_;
  std::unique_ptr<AddressCompletion> addressCompletion_;
  std::unique_ptr<HistoryBrowser> historyBrowser_;
  std::unique_ptr<WorkspaceBookmarks> workspaceBookmarks_;

  std::unique_ptr<TilePageStates> pageStates_;
  std::unique_ptr<FocusPolicy> focus_;
  std::unique_ptr<TileNavigation> navigation_;
  std::unique_ptr<PageOpenings> pageOpenings_;
  std::unique_ptr<TileSleeper> tileSleeper_;
  std::unique_ptr<SessionKeeper> session_;
  std::unique_ptr<TileConfigFit> tileConfigFit_;
  std::unique_ptr<CommandLineOpenings> commandLine_;
  std::unique_ptr<UpdateCheck> updateCheck_;
  std::unique_ptr<SettingsWriter> settingsWriter_;
  std::unique_ptr<PrivateProfileOpenings> privateProfiles_;
  std::unique_ptr<BrowsingHistory> browsingHistory_;
  std::unique_ptr<AllDataReset> dataReset_;
  std::unique_ptr<ContentBlocking> contentBlocking_;
  std::unique_ptr<BlockingAllowances> blockingAllowances_;
  std::optional<Observable::ListenerId> blockingAllowancesListener_;

  // Declared below the parts, so these entries are destroyed before them. An entry that ends its
  // subscription on destruction still finds its source alive.
  std::vector<Subscription> subscriptions_;
  // Empty means that no id is held, so no id value has to be set aside to mean "none". An id is
  // needed to take the matching listener off again.
  std::optional<Observable::ListenerId> tileRecordListener_;
  std::optional<Observable::ListenerId> activeTileListener_;
  std::optional<Observable::ListenerId> historyListener_;
  bool isFullScreen_ = false;
  bool mounted_ = false;
};

}  // namespace quill
