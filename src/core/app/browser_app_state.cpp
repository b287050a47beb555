/*
 * Builds the application's parts, connects them and takes them down again. The constructor makes
 * only what needs nothing but the environment; initState builds the rest in order of dependency,
 * listens to the web view host and then starts the loads and the session restore. Host events
 * reach navigation, page states, focus and openings through the subscriptions, and changes to be
 * shown come back through rebuild to this object's listeners. Parts share the one configuration
 * object, which applyConfig replaces in place. dispose stops the parts in a fixed order but frees
 * none of them.
 */
#include "core/app/browser_app_state.h"

#include <glib/gi18n.h>
#include <stdexcept>
#include <utility>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "base/utils/files.h"
#include "base/utils/text_with.h"
#include "core/config/profile_display.h"

namespace quill {

// The initialisers after the first read the member environment_, since the parameter has been
// moved from. Members are initialised in the order of their declaration, so environment_ must be
// declared before externalLinks_ and the stores, and saves_ before the two stores that take it.
BrowserAppState::BrowserAppState(AppEnvironment environment, AppConfig config,
                                 AppInfoConfig appInfo, ScreenHooks hooks)
    : environment_(std::move(environment)),
      config_(std::move(config)),
      appInfo_(std::move(appInfo)),
      hooks_(std::move(hooks)),
      externalLinks_(environment_.openUrlExternally),
      saves_(std::make_unique<SaveTracker>(environment_.loop)),
      history_(std::make_unique<HistoryModel>(environment_.loop, environment_.files, *saves_,
                                              kSaveDelay)),
      bookmarks_(std::make_unique<BookmarkStore>(environment_.loop, environment_.files, *saves_,
                                                 kSaveDelay)) {}

BrowserAppState::~BrowserAppState() {
  // An object that was never initialised, or was already disposed, has nothing left to stop here.
  if (mounted_) dispose();
}

// Dereferences parts that initState makes, so it may be called only after the tile manager, the
// layout manager, the controller and the visibility state exist. The lambdas look up their hook or
// part when they run, not now.
HotkeyTargets BrowserAppState::hotkeyTargets() {
  return {
      environment_.loop,
      environment_.keyboard,
      *browserController_,
      *layoutManager_,
      *tileManager_,
      *uiVisibility_,
      [this] {
        // A hook the screen left empty makes the key do nothing.
        if (hooks_.openHelpDialog) hooks_.openHelpDialog();
      },
      [this] { focus_->focusActiveAddressField(); },
      [this] {
        if (hooks_.openSettingsDialog) hooks_.openSettingsDialog();
      },
      [this] { runWithoutWaiting(pageOpenings_->reopenClosedTile(), "Reopening a closed tile"); },
      [this] { layoutNotice_->layoutChanged(); },
      [this] {
        if (hooks_.openHistoryView) hooks_.openHistoryView();
      }};
}

DownloadDesktop BrowserAppState::downloadDesktop() {
  std::function<bool(const std::string&)> openUri = environment_.openUrlExternally;
  std::function<void(const std::string&)> showInFolder = environment_.showInFolder;
  // An environment that cannot point out a file in its folder gets the folder itself opened: for
  // "/home/u/Downloads/a.pdf" that is "/home/u/Downloads".
  if (!showInFolder) {
    showInFolder = [this](const std::string& path) {
      externalLinks_.openFile(parentDirectory(path), "download folder");
    };
  }
  return {openUri, showInFolder, environment_.chooseSaveFile};
}

void BrowserAppState::initState() {
  // The controller, the state keeper, the downloads and the page parts below are constructed with
  // this host, so it has to exist before them.
  webviewHost_ = std::make_unique<WebViewHost>(environment_.channel, environment_.loop);
  runWithoutWaiting(webviewHost_->setLoggingEnabled(appInfo_.logging.enabled),
                    "Switching the host's logging");
  tileManager_ = std::make_unique<TileManager>(config_.layout.tiles);
  layoutManager_ = std::make_unique<LayoutManager>(config_.layout);
  workspaceLayouts_ = std::make_unique<WorkspaceLayouts>(*tileManager_, *layoutManager_);
  browserController_ =
      std::make_unique<BrowserController>(*tileManager_, *webviewHost_, environment_.loop,
                                          config_.defaultProfile().id, environment_.probes);
  // The profile is looked up at each call, so a changed proxy setting is found without setting
  // this callback again. An id that is no longer configured gets a default-constructed route.
  browserController_->setRouteOf([this](std::int64_t profileId) {
    const ProfileConfig* profile = findProfile(config_.profiles, profileId);
    return profile ? profile->route() : ProxyRoute{};
  });
  uiVisibility_ = std::make_unique<UiVisibilityState>();
  notificationManager_ = std::make_unique<NotificationManager>(environment_.loop);
  refusedOpenings_ = std::make_unique<RefusedOpeningsNotice>(environment_.loop);
  // Stands between two groups: it needs the tile manager, the controller and the two notices made
  // above, while the code below dereferences the pageStates_ and focus_ it makes.
  buildBehaviour();
  browserController_->setOnTileEvicted(
      [this](const EvictedTileInfo& evicted, std::int64_t index, const std::string& newTileId) {
        pageOpenings_->tileEvicted(evicted, index, newTileId);
      });
  browserController_->setPageTitles(
      [this](const std::string& tileId) { return pageStates_->pageTitle(tileId); });
  browserController_->setOnTileClosed(
      [this](ClosedTile closed) { pageOpenings_->tileClosed(std::move(closed)); });
  layoutNotice_ = std::make_unique<LayoutNotice>(environment_.loop, *layoutManager_, *tileManager_,
                                                 [this] { rebuild(); });
  environment_.keyboard.setBindings(config_.keys);
  hotkeyManager_ = std::make_unique<HotkeyManager>(hotkeyTargets(), config_.hotkeys);
  tileSizing_ = std::make_unique<TileSizing>(*layoutManager_, *tileManager_);
  // The lambda reads the configuration at the time of the call. Switching hotkeys off therefore
  // reaches these keys without a call from applyConfig; the same holds for the other parts given
  // this lambda.
  tileArrangementKeys_ = std::make_unique<TileArrangementKeys>(
      environment_.keyboard, *tileSizing_, [this] { return config_.hotkeys.enabled; });
  tileCyclingKeys_ = std::make_unique<TileCyclingKeys>(environment_.keyboard, *tileManager_,
                                                       [this] { return config_.hotkeys.enabled; });
  closedWorkspaces_ = std::make_unique<ClosedWorkspaceNotice>(environment_.loop);
  workspaceActions_ = std::make_unique<WorkspaceActions>(*tileManager_, *workspaceLayouts_,
                                                         *browserController_, *closedWorkspaces_);
  workspaceKeys_ = std::make_unique<WorkspaceKeys>(
      environment_.keyboard, *workspaceActions_,
      [this] {
        if (hooks_.openPageSwitcher) hooks_.openPageSwitcher();
      },
      [this] { return config_.hotkeys.enabled; });
  workspaceBookmarks_ =
      std::make_unique<WorkspaceBookmarks>(environment_.loop, *bookmarks_, *tileManager_,
                                           *workspaceLayouts_, *pageStates_, *browserController_);
  pageSwitcher_ = std::make_unique<PageSwitcher>(config_, *tileManager_, *pageStates_, *focus_,
                                                 *browserController_);
  // The label is composed when asked for, so a profile renamed in the settings appears under its
  // new name.
  permissions_ = std::make_unique<PermissionCoordinator>(
      environment_.loop, environment_.files, *saves_, *webviewHost_, *tileManager_,
      environment_.notifier, [this](std::int64_t profileId) {
        return textWith(_("Profile %s"), profileLabel(config_.profiles, profileId));
      });
  downloads_ = std::make_unique<DownloadManager>(environment_.loop, *webviewHost_, *tileManager_,
                                                 environment_.files, *saves_, downloadDesktop());
  downloadsProgress_ =
      std::make_unique<DownloadsProgress>(environment_.loop, *downloads_, environment_.notifier);
  // session_ is still null at this point. The last hook dereferences it without a test, so page
  // tools must not ask for a save before buildSessionKeeper has run.
  pageTools_ = std::make_unique<PageTools>(
      environment_.loop, *webviewHost_, *tileManager_, environment_.keyboard, environment_.files,
      *saves_,
      PageToolsHooks{[this](const std::string& tileId) { focus_->focusPage(tileId); },
                     [this] { return focus_->anyDialogOpen(); },
                     [this] { session_->scheduleSave(); }},
      kSaveDelay);
  pageTools_->start();
  tileActivity_ =
      std::make_unique<TileActivity>(*webviewHost_, *tileManager_, environment_.keyboard,
                                     [this] { return config_.hotkeys.enabled; });
  tileActivity_->start();
  // The screen tells the reader the look in force: only it knows the desktop's colour scheme.
  readerMode_ = std::make_unique<ReaderMode>(*webviewHost_, *tileManager_, environment_.keyboard,
                                             [this] { return config_.hotkeys.enabled; });
  readerMode_->start();
  // Has to follow the making of downloads_, permissions_ and pageTools_, which it dereferences,
  // and to precede the loads and the restore below, so that the stores can tell private profiles
  // apart before that data comes in.
  keepNothingOfPrivateProfiles();
  browserController_->setBeforeClosing(
      [this](std::string tileId) { return pageTools_->leaveFullScreenBeforeClosing(tileId); });
  unresponsivePages_ =
      std::make_unique<UnresponsivePages>(environment_.loop, *webviewHost_, *tileManager_);
  unresponsivePages_->start();
  waitingDialogs_ = std::make_unique<WaitingDialogs>(*webviewHost_, *tileManager_,
                                                     [this] { return focus_->anyDialogOpen(); });
  waitingDialogs_->start();
  workspaceQuestions_ = std::make_unique<WorkspaceQuestions>(*tileManager_, *downloads_,
                                                             sitePermissions(), *waitingDialogs_);
  windowFullScreenNotice_ =
      std::make_unique<WindowFullScreenNotice>(environment_.loop, [this] { rebuild(); });
  // The data reset dereferences session_ and so comes last of the three. The session keeper's hook
  // reaches the sleeper only when it is called, but the restore can call it, so the sleeper has to
  // be there by then.
  buildTileSleeper();
  buildSessionKeeper();
  buildDataReset();
  // The handlers dereference parts such as hotkeyManager_ and windowFullScreenNotice_ without
  // testing them, so those must exist before a first event can arrive.
  subscribeToHost();
  blockingAllowances_ = std::make_unique<BlockingAllowances>(
      environment_.files, BlockingAllowances::defaultPath(), *webviewHost_);
  blockingAllowancesListener_ = blockingAllowances_->addListener([this] { rebuild(); });
  // Before the restore opens tiles: their first pages load with the lists kept before.
  runWithoutWaiting(blockingAllowances_->load(), "Loading the blocking exceptions");
  // Without filter lists contentBlocking_ stays null, which is why applyConfig tests it before
  // use.
  if (environment_.filterLists) {
    contentBlocking_ = std::make_unique<ContentBlocking>(environment_.loop, threadPoolRunner(),
                                                         *environment_.filterLists, *webviewHost_,
                                                         ContentBlocking::defaultDirectory());
    contentBlocking_->configChanged(config_);
  }
  // Started ahead of the restore, so the request with the profiles' routes and privacy is on its
  // way before tiles are opened in them.
  sendProfilesToHost();

  // From here on rebuild reaches the listeners; a callback that asked for one during the building
  // above was ignored.
  mounted_ = true;
  // First: the other listeners find the record of a tile that has just opened.
  tileRecordListener_ = tileManager_->addListener([this] {
    tileStates_->tilesChanged();
    pageStates_->followTiles();
  });
  activeTileListener_ = tileManager_->addListener([this] { focus_->activeTileChanged(); });
  historyListener_ = history_->addListener([this] { rebuild(); });
  bookmarks_->addListener([this] { rebuild(); });
  // Before the restore opens tiles: their pages see the notification grants from the start.
  permissions_->start([this] { rebuild(); });
  session_->attachListeners();
  // These loads are started and not awaited. The restore may therefore run while the history, the
  // bookmarks or the downloads are still being read, and their listeners bring the screen up to
  // date later.
  runWithoutWaiting(browsingHistory_->load(), "Loading the history");
  runWithoutWaiting(bookmarks_->load(), "Loading the bookmarks");
  runWithoutWaiting(downloads_->load(), "Loading the list of downloads");
  runWithoutWaiting(restoreSessionThenCommandLine(), "Restoring the session");
  updateCheck_->schedule();
}

// The order follows what the constructors dereference: page states before focus, both before
// navigation, navigation before the history browser, and the settings writer and the command line
// before the private-profile openings. The lambdas capture this object instead of a part, so they
// can name parts made later, as the page states' callback does with focus_.
void BrowserAppState::buildBehaviour() {
  tileStates_ = std::make_unique<TileStateKeeper>(environment_.loop, environment_.files, *saves_,
                                                  *webviewHost_, *tileManager_);
  pageStates_ = std::make_unique<TilePageStates>(
      *tileManager_, [this](const std::string& tileId) { focus_->tileOpened(tileId); },
      [this] { rebuild(); });
  focus_ = std::make_unique<FocusPolicy>(*tileManager_, *pageStates_, hooks_, [this] {
    // The focus policy is made before waitingDialogs_, so a dialog change during start-up finds a
    // null pointer here and is passed over.
    if (waitingDialogs_) waitingDialogs_->appDialogsChanged();
  });
  // dataReset_ is made only after this part. Until then the null test answers that no reset is
  // running, so visits count as usual.
  browsingHistory_ =
      std::make_unique<BrowsingHistory>(config_, environment_.loop, *history_, *tileManager_,
                                        [this] { return dataReset_ && dataReset_->inProgress(); });
  navigation_ = std::make_unique<TileNavigation>(
      config_, *tileManager_, *browserController_, *pageStates_, *focus_, *tileStates_,
      [this](const std::string& url, std::int64_t profileId) {
        browsingHistory_->recordVisit(url, profileId);
        // The title usually comes before the load finishes, and so before the visit.
        for (const TilePtr& tile : tileManager_->tiles()) {
          const TileRecord* record = pageStates_->find(tile->tileId);
          // A tile without a record or with an empty title is passed over, so that a title the
          // history already holds is not replaced by nothing.
          if (tile->url == url && record && !record->pageTitle.empty())
            browsingHistory_->recordTitle(url, record->pageTitle, profileId);
        }
      },
      [this] { rebuild(); });
  tileBookmarks_ = std::make_unique<TileBookmarks>(
      environment_.loop, *bookmarks_, *tileManager_, *pageStates_, environment_.keyboard,
      TileBookmarks::Hooks{[this] { return focus_->anyDialogOpen(); }, [this] { rebuild(); },
                           [this] { return config_.bookmarks.shareAcrossProfiles; }});
  addressCompletion_ =
      std::make_unique<AddressCompletion>(config_, *browsingHistory_, *bookmarks_, *tileManager_);
  historyBrowser_ = std::make_unique<HistoryBrowser>(
      config_, environment_.loop, *history_, *tileManager_, *browserController_, *navigation_);
  pageOpenings_ = std::make_unique<PageOpenings>(config_, *tileManager_, *browserController_,
                                                 *notificationManager_);
  tileConfigFit_ = std::make_unique<TileConfigFit>(*tileManager_, *browserController_);
  commandLine_ = std::make_unique<CommandLineOpenings>(config_, *tileManager_, *browserController_,
                                                       *refusedOpenings_);
  updateCheck_ = std::make_unique<UpdateCheck>(environment_.loop, environment_.versions, appInfo_,
                                               externalLinks_, [this] { rebuild(); });
  // The callback returns applyConfig's task, so the writer can wait until the tiles have been
  // fitted to the new configuration.
  settingsWriter_ =
      std::make_unique<SettingsWriter>(environment_.files, *saves_, externalLinks_,
                                       [this](AppConfig config) { return applyConfig(config); });
  privateProfiles_ = std::make_unique<PrivateProfileOpenings>(
      config_, *settingsWriter_, *tileManager_, *browserController_, *commandLine_);
}

void BrowserAppState::buildTileSleeper() {
  tileSleeper_ = std::make_unique<TileSleeper>(
      environment_.loop, *tileManager_, *webviewHost_, [this](const std::string& tileId) {
        // A download asking where to go, or on its way, needs its page's session and view.
        if (downloads_->questionFor(tileId)) return true;
        const auto& records = downloads_->records();
        // One unfinished download is enough: a tile with one ended and one running record gives
        // true, and a tile whose records have all ended gives false.
        return std::any_of(records.begin(), records.end(), [&](const DownloadRecord& record) {
          return record.tileId == tileId && !record.ended();
        });
      });
  // Sets the starting value; applyConfig repeats the call for a changed configuration.
  tileSleeper_->setSleepAfter(config_.sleepingTiles.sleepAfter());
  browserController_->setSleepingStateOf(
      [this](const std::string& tileId) { return tileSleeper_->sleepingState(tileId); });
}

void BrowserAppState::buildSessionKeeper() {
  // These are functions and not tasks already begun: a flush starts only when the keeper calls it,
  // and so works on what its store holds at that moment. A further store with delayed saves needs
  // an entry here to be flushed along with them.
  std::vector<SessionKeeper::ExitFlush> exitFlushes{
      [this] { return history_->flush(); }, [this] { return downloads_->flush(); },
      [this] { return permissions_->permissions().flush(); },
      [this] { return pageTools_->flush(); }, [this] { return bookmarks_->flush(); }};
  session_ = std::make_unique<SessionKeeper>(
      environment_.loop, environment_.files, *saves_,
      SessionParts{*tileManager_, *layoutManager_, *uiVisibility_, *browserController_,
                   *tileStates_, *workspaceLayouts_, isPrivateProfile(),
                   [this](const std::string& tileId, std::string sessionState) {
                     // The state string is moved on, so the text is not copied again on its way to
                     // the sleeper.
                     tileSleeper_->addAsleep(tileId, std::move(sessionState));
                   }},
      *focus_, kSaveDelay, std::move(exitFlushes), [this] { rebuild(); });
}

// The predicate asks config_ at each call, so one handed out at start-up follows later changes of
// the settings. It captures this object and must not be called after its destruction.
IsPrivateProfile BrowserAppState::isPrivateProfile() const {
  return [this](std::int64_t profileId) { return config_.isPrivateProfile(profileId); };
}

// Five stores get the same predicate here. The session keeper receives it separately, through its
// SessionParts.
void BrowserAppState::keepNothingOfPrivateProfiles() {
  tileStates_->setIsPrivate(isPrivateProfile());
  downloads_->setIsPrivate(isPrivateProfile());
  permissions_->permissions().setIsPrivate(isPrivateProfile());
  pageTools_->siteZoom().setIsPrivate(isPrivateProfile());
  bookmarks_->setIsPrivate(isPrivateProfile());
}

void BrowserAppState::buildDataReset() {
  dataReset_ = std::make_unique<AllDataReset>(
      config_, ResetParts{environment_.files, *saves_, *history_, *session_, *pageTools_,
                          *tileManager_, *layoutManager_, *uiVisibility_, *browserController_,
                          *webviewHost_, *pageOpenings_});
}

// The subscriptions are held in subscriptions_ until dispose clears the list. The handlers capture
// this object, so a new one belongs in the same list.
void BrowserAppState::subscribeToHost() {
  subscriptions_.push_back(webviewHost_->navigationErrors().listen(
      [this](const NavigationError& error) { navigation_->handleNavigationError(error); }));
  subscriptions_.push_back(webviewHost_->navigationEvents().listen(
      [this](const NavigationEvent& event) { navigation_->handleNavigationEvent(event); }));
  subscriptions_.push_back(webviewHost_->nativeModifierEvents().listen(
      [this](bool isDown) { hotkeyManager_->handleNativeModifier(isDown); }));
  subscriptions_.push_back(webviewHost_->fullScreenEvents().listen([this](bool fullScreen) {
    // Stored before the notice and the rebuild, so a listener that asks for the state during
    // either finds the new value.
    isFullScreen_ = fullScreen;
    windowFullScreenNotice_->windowFullScreen(fullScreen);
    rebuild();
  }));
  subscriptions_.push_back(webviewHost_->webviewFocusEvents().listen(
      [this](const std::string& tileId) { focus_->webviewFocused(tileId); }));
  subscriptions_.push_back(webviewHost_->newTileRequestEvents().listen(
      [this](const NewTileRequest& request) { pageOpenings_->handleNewTileRequest(request); }));
  subscriptions_.push_back(
      webviewHost_->webNotificationEvents().listen([this](const WebNotificationEvent& event) {
        // Other notification actions leave the tile's mark as it is.
        if (event.action == WebNotificationAction::show) tileManager_->markNotified(event.tileId);
      }));
  // Scrolling counts as a change of the tile's state, although no navigation has taken place.
  subscriptions_.push_back(webviewHost_->pageScrollEvents().listen(
      [this](const std::string& tileId) { tileStates_->pageChanged(tileId); }));
  subscriptions_.push_back(webviewHost_->titleEvents().listen([this](const TileText& change) {
    // The page states take the title first and it is then read back from the record, so the
    // history gets the title as it is kept there and not the raw text of the event.
    pageStates_->titleChanged(change.tileId, change.text);
    const TileRecord* record = pageStates_->find(change.tileId);
    const TilePtr tile = tileManager_->findTile(change.tileId);
    // The event can concern a tile that has closed meanwhile, or leave the title empty; in both
    // cases the history keeps what it has.
    if (record && tile && !record->pageTitle.empty())
      browsingHistory_->recordTitle(tile->url, record->pageTitle, tile->profileId);
  }));
  subscriptions_.push_back(webviewHost_->faviconEvents().listen(
      [this](const TileText& change) { pageStates_->faviconChanged(change.tileId, change.text); }));
  subscriptions_.push_back(webviewHost_->linkHoverEvents().listen(
      [this](const TileText& change) { pageStates_->linkHovered(change.tileId, change.text); }));
  subscriptions_.push_back(webviewHost_->connectionSecurityEvents().listen(
      [this](const ConnectionSecurityReport& report) { pageStates_->connectionReported(report); }));
}

void BrowserAppState::dispose() {
  // Covers a second call and also one before initState, when the pointers below are still null.
  if (!mounted_) return;
  // First: a retry must not write what the managers drop below.
  saves_->dispose();
  session_->dispose();
  tileSleeper_->dispose();
  updateCheck_->dispose();
  commandLine_->dispose();
  focus_->dispose();
  workspaceLayouts_->dispose();
  for (auto* listener : {&tileRecordListener_, &activeTileListener_}) {
    // The first star follows the loop's pointer, the second takes the handle stored in it. The
    // reset afterwards keeps a handle from being removed twice.
    if (*listener) tileManager_->removeListener(**listener);
    listener->reset();
  }
  if (historyListener_) history_->removeListener(*historyListener_);
  historyListener_.reset();
  if (blockingAllowancesListener_)
    blockingAllowances_->removeListener(*blockingAllowancesListener_);
  blockingAllowancesListener_.reset();
  // The managers stay allocated until destruction: operations still in flight may touch them.
  permissions_->dispose();
  webviewHost_->dispose();
  downloads_->dispose();
  hotkeyManager_->dispose();
  tileArrangementKeys_->dispose();
  tileCyclingKeys_->dispose();
  workspaceKeys_->dispose();
  pageSwitcher_->dispose();
  closedWorkspaces_->dispose();
  pageTools_->dispose();
  tileActivity_->dispose();
  readerMode_->dispose();
  unresponsivePages_->dispose();
  waitingDialogs_->dispose();
  notificationManager_->dispose();
  refusedOpenings_->dispose();
  // Cleared ahead of the page states and tile states, which the handlers call.
  subscriptions_.clear();
  pageStates_->dispose();
  tileStates_->dispose();
  history_->dispose();
  bookmarks_->dispose();
  tileBookmarks_->dispose();
  // Stays set until the end, so a rebuild that a part asks for while it is being stopped still
  // reaches the listeners.
  mounted_ = false;
}

void BrowserAppState::rebuild() {
  // Callbacks may ask for a rebuild at any time; the test drops requests made before the building
  // is complete or after dispose, so the callers need no test of their own.
  if (mounted_) notifyListeners();
}

// ----------------------------------------------------------------------------- configuration

Task<void> BrowserAppState::applyConfig(AppConfig config) {
  // The new values are moved into the same object, so parts that hold a reference to config_ see
  // them at once. The old values are kept because the history and the spelling test below compare
  // against them.
  const AppConfig before = std::exchange(config_, std::move(config));
  browsingHistory_->configChanged(before);
  rebuild();
  layoutManager_->updateConfig(config_.layout);
  tileManager_->setMaxTiles(config_.layout.tiles);
  tileSleeper_->setSleepAfter(config_.sleepingTiles.sleepAfter());
  browserController_->setDefaultProfileId(config_.defaultProfile().id);
  // The hotkey manager is given its targets together with the settings, as in initState, so they
  // are built afresh here.
  refreshHotkeys(hotkeyManager_, hotkeyTargets(), config_.hotkeys);
  environment_.keyboard.setBindings(config_.keys);
  sendProfilesToHost();
  // A profile made private takes its tiles and bookmarks out of the files at once.
  tileStates_->tilesChanged();
  // The predicate already answers from the new configuration; setting it again is what makes the
  // store act on the change now.
  bookmarks_->setIsPrivate(isPrivateProfile());
  session_->scheduleSave();
  if (contentBlocking_) contentBlocking_->configChanged(config_);
  // Compared first, so that a change to some other setting sends the host no request about
  // languages.
  if (config_.spellChecking != before.spellChecking)
    runWithoutWaiting(webviewHost_->setSpellingLanguages(config_.spellChecking.languages),
                      "Changing the spelling languages");
  // The fitting may be suspended, and another applyConfig can replace config_ in the meantime.
  // With a copy of its own, one run works with the same configuration from start to end.
  AppConfig current = config_;
  co_await tileConfigFit_->fit(std::move(current));
}

void BrowserAppState::sendProfilesToHost() {
  std::vector<ProfileName> profiles;
  for (const ProfileConfig& profile : config_.profiles) {
    ProxyRoute route = profile.route();
    // A refused route is logged and still sent: the host gets the profile together with the
    // refusal, instead of not hearing of the profile.
    if (route.kind == ProxyRoute::Kind::refused)
      debugLog("Profile " + profile.label + ": the proxy setting is refused: " + route.reason);
    // The route is moved away here, so the log line above has to read its reason first.
    profiles.push_back({ProfileId(profile.id), profile.label, profile.isPrivate, std::move(route)});
  }
  runWithoutWaiting(webviewHost_->setProfiles(std::move(profiles)),
                    "Sending the profiles to the host");
}

// ----------------------------------------------------------------------------------- blocking

BlockingShield BrowserAppState::blockingShield(const std::string& tileId) const {
  const TilePtr tile = tileManager_->findTile(tileId);
  if (!tile) return {};
  const ProfileId profileId(tile->profileId);
  // A tile whose profile is no longer configured counts as blocking; only a profile found in the
  // list can turn this off.
  bool profileBlocks = true;
  for (const ProfileConfig& profile : config_.profiles) {
    if (profile.id == tile->profileId) profileBlocks = profile.contentBlocking;
  }
  // The exception is asked for with the profile as well as the URL, since the same site may be
  // treated differently in two profiles.
  return BlockingShield::of(blockingSiteOf(tile->url), profileBlocks,
                            blockingAllowances_->allowed(profileId, tile->url));
}

void BrowserAppState::toggleSiteBlocking(const std::string& tileId) {
  const TilePtr tile = tileManager_->findTile(tileId);
  if (!tile) return;
  const ProfileId profileId(tile->profileId);
  // The present state is read from the exceptions and not remembered here, so two calls in a row
  // lead back to the start: blocked, allowed, blocked.
  if (blockingAllowances_->allowed(profileId, tile->url)) {
    blockingAllowances_->blockAgain(profileId, tile->url);
  } else {
    blockingAllowances_->allow(profileId, tile->url);
  }
  // Comes after the exception has been changed, so the page loads under the new choice; what it
  // had loaded before was decided under the old one.
  runWithoutWaiting(webviewHost_->reload(tileId), "Reloading the page for its blocking");
}

// Unlike toggleSiteBlocking, this changes no exception, so blockingShield gives the same answer
// for the site afterwards.
void BrowserAppState::reloadWithoutBlocking(const std::string& tileId) {
  runWithoutWaiting(webviewHost_->reloadWithoutBlocking(tileId),
                    "Reloading the page without blocking");
}

// ------------------------------------------------------------------------------------ session

Task<void> BrowserAppState::restoreSessionThenCommandLine() {
  // A failed restore is logged and goes no further, so the command line still gets its turn below.
  try {
    co_await session_->restore();
  } catch (const std::exception& error) {
    debugLog(std::string("Session: restoring failed: ") + error.what());
  }
  // The window can be closed while the restore is suspended. dispose has then already stopped
  // commandLine_, so the task ends without calling it.
  if (!mounted_) co_return;
  co_await commandLine_->restoreDone();
}

}  // namespace quill
