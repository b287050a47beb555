#include "core/app/browser_app_state.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <glib.h>

#include "core/app/page_texts.h"
#include "core/async/run_without_waiting.h"
#include "core/channel/navigation_error_codes.h"
#include "core/config/profile_display.h"
#include "core/config/session_store.h"
#include "core/config/settings_loader.h"
#include "core/config/tile_state_store.h"
#include "core/utils/debug_log.h"
#include "core/utils/files.h"
#include "core/utils/text.h"
#include "core/utils/url_utils.h"

namespace quill {
namespace {

constexpr const char* kBlankUrl = "about:blank";

// The address field shows the beginning of a very long address: laying out megabytes of text
// would freeze the window.
constexpr std::size_t kMaxShownUrlBytes = 32 * 1024;

std::string shownUrlOf(const std::string& url) {
  return url == kBlankUrl ? "" : truncatedUtf8(url, kMaxShownUrlBytes);
}

}  // namespace

BrowserAppState::BrowserAppState(AppEnvironment environment, AppConfig config,
                                 AppInfoConfig appInfo, ScreenHooks hooks)
    : environment_(std::move(environment)),
      config_(std::move(config)),
      appInfo_(std::move(appInfo)),
      hooks_(std::move(hooks)),
      saves_(std::make_unique<SaveTracker>(environment_.loop)),
      history_(std::make_unique<HistoryModel>(environment_.loop, environment_.files, *saves_,
                                              kSaveDelay)) {}

BrowserAppState::~BrowserAppState() {
  if (mounted_) dispose();
}

HotkeyTargets BrowserAppState::hotkeyTargets() {
  return {environment_.loop,
          environment_.keyboard,
          *browserController_,
          *layoutManager_,
          *tileManager_,
          *uiVisibility_,
          [this] {
            if (hooks_.openHelpDialog) hooks_.openHelpDialog();
          },
          [this] { focusActiveAddressField(); },
          [this] {
            if (hooks_.openSettingsDialog) hooks_.openSettingsDialog();
          },
          [this] { runWithoutWaiting(reopenClosedTile(), "Reopening a closed tile"); }};
}

DownloadDesktop BrowserAppState::downloadDesktop() {
  std::function<bool(const std::string&)> openUri = environment_.openUrlExternally;
  std::function<void(const std::string&)> showInFolder = environment_.showInFolder;
  if (!showInFolder) {
    showInFolder = [openUri](const std::string& path) {
      gchar* uri = g_filename_to_uri(parentDirectory(path).c_str(), nullptr, nullptr);
      if (uri && openUri) openUri(uri);
      g_free(uri);
    };
  }
  return {openUri, showInFolder};
}

void BrowserAppState::initState() {
  webviewHost_ = std::make_unique<WebViewHost>(environment_.channel, environment_.loop);
  runWithoutWaiting(webviewHost_->setLoggingEnabled(appInfo_.logging.enabled),
                    "Switching the host's logging");
  tileManager_ = std::make_unique<TileManager>(config_.layout.tiles);
  layoutManager_ = std::make_unique<LayoutManager>(config_.layout);
  browserController_ =
      std::make_unique<BrowserController>(*tileManager_, *webviewHost_, environment_.loop,
                                          config_.defaultProfile().id, environment_.probes);
  uiVisibility_ = std::make_unique<UiVisibilityState>();
  notificationManager_ = std::make_unique<NotificationManager>(environment_.loop);
  browserController_->setOnTileEvicted(
      [this](const EvictedTileInfo& evicted, std::int64_t index, const std::string& newTileId) {
        handleTileEvicted(evicted, index, newTileId);
      });
  browserController_->setOnTileClosed([this](ClosedTile closed) {
    // Reset all data forgets the tiles it closes.
    if (!clearingAllData_) closedTiles_.push(std::move(closed));
  });
  hotkeyManager_ = std::make_unique<HotkeyManager>(hotkeyTargets(), config_.hotkeys);
  tileSizing_ = std::make_unique<TileSizing>(*layoutManager_, *tileManager_);
  tileArrangementKeys_ = std::make_unique<TileArrangementKeys>(
      environment_.keyboard, *tileSizing_, [this] { return config_.hotkeys.enabled; });
  tileStates_ = std::make_unique<TileStateKeeper>(environment_.loop, environment_.files, *saves_,
                                                  *webviewHost_, *tileManager_);
  permissions_ = std::make_unique<PermissionCoordinator>(
      environment_.loop, environment_.files, *saves_, *webviewHost_, *tileManager_,
      environment_.notifier, [this](std::int64_t profileId) {
        for (const ProfileConfig& profile : config_.profiles) {
          if (profile.id == profileId) return "Profile " + profile.label;
        }
        return "Profile " + std::to_string(profileId);
      });
  downloads_ = std::make_unique<DownloadManager>(environment_.loop, *webviewHost_, *tileManager_,
                                                 environment_.files, *saves_, downloadDesktop());
  pageTools_ = std::make_unique<PageTools>(
      environment_.loop, *webviewHost_, *tileManager_, environment_.keyboard, environment_.files,
      *saves_,
      PageToolsHooks{[this](const std::string& tileId) { focusPage(tileId); },
                     [this] { return helpDialogOpen || settingsDialogOpen; },
                     [this] { scheduleSaveSession(); }},
      kSaveDelay);
  pageTools_->start();
  unresponsivePages_ =
      std::make_unique<UnresponsivePages>(environment_.loop, *webviewHost_, *tileManager_);
  unresponsivePages_->start();

  subscriptions_.push_back(webviewHost_->navigationErrors().listen(
      [this](const NavigationError& error) { handleNavigationError(error); }));
  subscriptions_.push_back(webviewHost_->navigationEvents().listen(
      [this](const NavigationEvent& event) { handleNavigationEvent(event); }));
  subscriptions_.push_back(webviewHost_->nativeModifierEvents().listen(
      [this](bool isDown) { hotkeyManager_->handleNativeModifier(isDown); }));
  subscriptions_.push_back(webviewHost_->fullScreenEvents().listen([this](bool fullScreen) {
    isFullScreen_ = fullScreen;
    rebuild();
  }));
  subscriptions_.push_back(webviewHost_->webviewFocusEvents().listen(
      [this](const std::string& tileId) { handleWebviewFocus(tileId); }));
  subscriptions_.push_back(webviewHost_->newTileRequestEvents().listen(
      [this](const NewTileRequest& request) { handleNewTileRequest(request); }));
  subscriptions_.push_back(webviewHost_->pageScrollEvents().listen(
      [this](const std::string& tileId) { tileStates_->pageChanged(tileId); }));
  subscriptions_.push_back(webviewHost_->titleEvents().listen(
      [this](const TileText& change) { handleTitleChange(change); }));
  subscriptions_.push_back(webviewHost_->linkHoverEvents().listen(
      [this](const TileText& change) { handleLinkHover(change); }));
  sendProfilesToHost();

  mounted_ = true;
  // First: the other listeners find the record of a tile that has just opened.
  tileRecordListener_ = tileManager_->addListener([this] { syncTileRecords(); });
  activeTileListener_ = tileManager_->addListener([this] { handleActiveTileChange(); });
  historyListener_ = history_->addListener([this] { rebuild(); });
  // Before the restore opens tiles: their pages see the notification grants from the start.
  permissions_->start([this] { rebuild(); });
  attachSessionListeners();
  runWithoutWaiting(loadHistory(), "Loading the history");
  runWithoutWaiting(downloads_->load(), "Loading the list of downloads");
  runWithoutWaiting(restoreSessionThenCommandLine(), "Restoring the session");
  scheduleUpdateChecks();
}

void BrowserAppState::dispose() {
  if (!mounted_) return;
  // First: a retry must not write what the managers drop below.
  saves_->dispose();
  sessionSaveTimer_.reset();
  updateCheckTimer_.reset();
  detachSessionListeners();
  for (auto* listener : {&tileRecordListener_, &activeTileListener_}) {
    if (*listener) tileManager_->removeListener(**listener);
    listener->reset();
  }
  if (historyListener_) history_->removeListener(*historyListener_);
  historyListener_.reset();
  // The managers stay allocated until destruction: operations still in flight may touch them.
  permissions_->dispose();
  webviewHost_->dispose();
  downloads_->dispose();
  hotkeyManager_->dispose();
  tileArrangementKeys_->dispose();
  pageTools_->dispose();
  unresponsivePages_->dispose();
  notificationManager_->dispose();
  subscriptions_.clear();
  records_.clear();
  tileStates_->dispose();
  history_->dispose();
  mounted_ = false;
}

void BrowserAppState::rebuild() {
  if (mounted_) notifyListeners();
}

void BrowserAppState::afterNextFrame(std::function<void()> action) {
  if (hooks_.afterNextFrame) hooks_.afterNextFrame(std::move(action));
}

// ----------------------------------------------------------------------------- configuration

Task<void> BrowserAppState::applyConfig(AppConfig config) {
  std::vector<std::int64_t> removedProfiles;
  for (const ProfileConfig& before : config_.profiles) {
    const bool kept =
        std::any_of(config.profiles.begin(), config.profiles.end(),
                    [&](const ProfileConfig& after) { return after.id == before.id; });
    if (!kept) removedProfiles.push_back(before.id);
  }
  config_ = std::move(config);
  // The addresses only a removed profile visited go with it.
  history_->forgetRemovedProfiles(removedProfiles);
  rebuild();
  layoutManager_->updateConfig(config_.layout);
  tileManager_->setMaxTiles(config_.layout.tiles);
  browserController_->setDefaultProfileId(config_.defaultProfile().id);
  refreshHotkeys(hotkeyManager_, hotkeyTargets(), config_.hotkeys);
  sendProfilesToHost();
  history_->enforceLimit(config_.history.maxEntries);
  const std::int64_t maxTiles = config_.layout.tiles;
  co_await trimTilesToMax(maxTiles);
  AppConfig current = config_;
  co_await reassignMissingProfiles(std::move(current));
}

Task<void> BrowserAppState::trimTilesToMax(std::int64_t maxTiles) {
  const auto tiles = tileManager_->tiles();
  const auto count = static_cast<std::int64_t>(tiles.size());
  if (maxTiles <= 0 || count <= maxTiles) co_return;
  const auto active = tileManager_->activeTileId();
  std::vector<std::string> chosen;
  for (auto it = tiles.rbegin(); it != tiles.rend(); ++it) {
    if (count - static_cast<std::int64_t>(chosen.size()) <= maxTiles) break;
    if ((*it)->tileId == active) continue;
    chosen.push_back((*it)->tileId);
  }
  for (const std::string& tileId : chosen) co_await browserController_->closeTile(tileId);
}

Task<void> BrowserAppState::reassignMissingProfiles(AppConfig config) {
  if (config.profiles.empty()) co_return;
  std::set<std::int64_t> known;
  for (const ProfileConfig& profile : config.profiles) known.insert(profile.id);
  const std::int64_t fallback = config.profiles.front().id;
  for (const TilePtr& tile : tileManager_->tiles()) {
    if (known.count(tile->profileId)) continue;
    co_await browserController_->switchProfile(tile->tileId, fallback, tile->url);
  }
}

Task<bool> BrowserAppState::onExitRequested() {
  // Each save logs its own failure: one that fails does not keep the others from their turn.
  // Quitting before the restore has opened anything must not replace a good session file with
  // an empty one.
  const std::uint64_t beforeTheFlush = saves_->attemptMark();
  if (restoreStartedOpenings_) {
    if (sessionSaveTimer_) debugLog("[Session] Saving a change still waiting for its save delay");
    sessionSaveTimer_.reset();
    co_await tileStates_->captureAll();
    Task<void> saving =
        saves_->run(SavedData::session, sessionPath(), [this] { return saveSession(); });
    co_await saving;
  }
  co_await history_->flush();
  co_await downloads_->flush();
  co_await permissions_->permissions().flush();
  co_await pageTools_->flush();
  // The settings and whatever else failed before and was not tried again above.
  Task<void> retrying = saves_->retryFailing(beforeTheFlush);
  co_await retrying;
  // A save whose delay ended just before is on the worker, out of reach of the flushes above.
  co_await environment_.files.whenIdle();
  co_return true;
}

Task<void> BrowserAppState::clearAllData() {
  sessionSaveTimer_.reset();
  ++sessionSaveSuppressions_;
  clearingAllData_ = true;
  try {
    co_await history_->clear();
    saves_->forget(sessionPath());
    co_await clearSession(environment_.files);
    co_await pageTools_->clearSiteZoom();
    std::vector<std::string> ids;
    for (const TilePtr& tile : tileManager_->tiles()) ids.push_back(tile->tileId);
    for (const std::string& tileId : ids) co_await browserController_->closeTile(tileId);
    layoutManager_->setLayout(config_.layout.defaultLayout);
    layoutManager_->setAllShares({});
    uiVisibility_->setVisibility(true, true);
    co_await browserController_->openTile(std::string(kBlankUrl), config_.defaultProfile().id);
    std::vector<std::int64_t> profileIds;
    for (const ProfileConfig& profile : config_.profiles) profileIds.push_back(profile.id);
    co_await webviewHost_->clearAllWebsiteData(std::move(profileIds));
    co_await webviewHost_->clearCredentials();
  } catch (...) {
    --sessionSaveSuppressions_;
    clearingAllData_ = false;
    throw;
  }
  --sessionSaveSuppressions_;
  clearingAllData_ = false;
  closedTiles_.clear();
  scheduleSaveSession();
}

// -------------------------------------------------------------------------------- tile events

void BrowserAppState::handleNewTileRequest(const NewTileRequest& request) {
  if (request.sourceTileId.empty() || request.url.empty()) return;
  if (!isOpenableByPage(request.url)) {
    debugLog("New tile refused: a page may open only http, https and about:blank (tile " +
             request.sourceTileId + ")");
    return;
  }
  // One at a time: a page calling window.open in a loop must not evict the user's tiles one
  // after another, nor have openings overlap.
  if (pageOpeningInFlight_) {
    debugLog("New tile refused: another new tile is still opening (tile " + request.sourceTileId +
             ")");
    return;
  }
  std::optional<std::int64_t> profile;
  if (const TilePtr source = tileManager_->findTile(request.sourceTileId))
    profile = source->profileId;
  // The user chose another profile for the link; one that is no longer configured is not used.
  if (request.profileId && findProfile(config_.profiles, request.profileId->number()))
    profile = request.profileId->number();
  runWithoutWaiting(
      openTileForPage(request.sourceTileId, profile, request.url, !request.background),
      "Opening a tile for a page");
}

Task<void> BrowserAppState::openTileForPage(std::string sourceTileId,
                                            std::optional<std::int64_t> profileId, std::string url,
                                            bool activate) {
  pageOpeningInFlight_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{pageOpeningInFlight_};
  co_await browserController_->openTileAfter(std::move(sourceTileId), profileId, std::move(url),
                                             activate);
}

Task<void> BrowserAppState::reopenClosedTile() {
  std::optional<ClosedTile> closed = closedTiles_.popLast();
  if (!closed) co_return;
  // Its profile, as far as it still exists.
  if (!findProfile(config_.profiles, closed->profileId))
    closed->profileId = config_.defaultProfile().id;
  debugLog("Reopening a closed tile at position " + std::to_string(closed->index + 1));
  co_await browserController_->reopenTile(std::move(*closed));
}

void BrowserAppState::handleTitleChange(const TileText& change) {
  TileRecord* record = findRecord(change.tileId);
  if (!record) return;
  std::string title = PageTexts::cleanTitle(change.text);
  if (title == record->pageTitle) return;
  record->pageTitle = std::move(title);
  rebuild();
}

void BrowserAppState::handleLinkHover(const TileText& change) {
  TileRecord* record = findRecord(change.tileId);
  if (!record) return;
  std::string link = PageTexts::linkTarget(change.text);
  if (link == record->hoveredLink) return;
  record->hoveredLink = std::move(link);
  rebuild();
}

void BrowserAppState::sendProfilesToHost() {
  std::vector<ProfileName> profiles;
  for (const ProfileConfig& profile : config_.profiles)
    profiles.push_back({ProfileId(profile.id), profile.label});
  runWithoutWaiting(webviewHost_->setProfiles(std::move(profiles)),
                    "Sending the profiles to the host");
}

void BrowserAppState::handleTileEvicted(const EvictedTileInfo& evicted, std::int64_t index,
                                        const std::string& newTileId) {
  notificationManager_->showEvictionNotification({evicted, index, newTileId});
}

Task<void> BrowserAppState::handleUndoEviction(EvictionState state) {
  // It comes back here; reopening it as well would show it twice.
  closedTiles_.remove(state.evicted.tileId);
  try {
    co_await browserController_->undoEviction(std::move(state));
  } catch (const std::exception& error) {
    debugLog(std::string("Failed to undo eviction: ") + error.what());
  }
}

void BrowserAppState::handleWebviewFocus(const std::string& tileId) {
  if (hooks_.clearUiFocus) hooks_.clearUiFocus();
  for (const auto& [id, record] : records_) record.addressField->unfocus();
  activateTileInPlace(tileId);
}

// --------------------------------------------------------------------------------- navigation

TileRecord* BrowserAppState::findRecord(const std::string& tileId) {
  auto it = records_.find(tileId);
  return it == records_.end() ? nullptr : &it->second;
}

const TileRecord* BrowserAppState::findRecord(const std::string& tileId) const {
  auto it = records_.find(tileId);
  return it == records_.end() ? nullptr : &it->second;
}

std::shared_ptr<AddressFieldModel> BrowserAppState::addressField(const std::string& tileId) const {
  const TileRecord* record = findRecord(tileId);
  return record ? record->addressField : nullptr;
}

bool BrowserAppState::isLoading(const std::string& tileId) const {
  const TileRecord* record = findRecord(tileId);
  return record && record->loading;
}

std::optional<NavigationFailure> BrowserAppState::navigationFailure(
    const std::string& tileId) const {
  const TileRecord* record = findRecord(tileId);
  return record ? record->failure : std::nullopt;
}

std::string BrowserAppState::displayedUrl(const std::string& tileId) const {
  const TileRecord* record = findRecord(tileId);
  return record ? record->displayedUrl : std::string();
}

std::string BrowserAppState::pageTitle(const std::string& tileId) const {
  const TileRecord* record = findRecord(tileId);
  return record ? record->pageTitle : std::string();
}

std::string BrowserAppState::hoveredLink(const std::string& tileId) const {
  const TileRecord* record = findRecord(tileId);
  return record ? record->hoveredLink : std::string();
}

std::string BrowserAppState::windowTitle() const {
  const TilePtr active = tileManager_ ? tileManager_->activeTile() : nullptr;
  if (!active || active->tileId.empty()) return kApplicationName;
  return PageTexts::windowTitle(pageTitle(active->tileId), active->url);
}

void BrowserAppState::submitUrl(const TileInfo& tile, const std::string& text) {
  const std::string trimmed(trimWhitespace(text));
  if (trimmed.empty()) return;
  const bool isAddress = classifyInput(trimmed).isUrl;
  TileRecord* record = findRecord(tile.tileId);
  if (!record) return;
  const std::string target =
      isAddress ? normalizeUrl(trimmed) : buildSearchUrl(trimmed, config_.search.url);
  record->submittedInput = trimmed;
  record->submittedUrl = target;
  record->searchFallbackUsed = !isAddress;
  record->displayedUrl = shownUrlOf(target);
  const std::shared_ptr<AddressFieldModel> field = record->addressField;
  runWithoutWaiting(browserController_->openUrl(target, tile.tileId), "Opening the typed address");
  field->setText(record->displayedUrl);
  field->unfocus();
  fulfilFocusWishAfterFrame(tile.tileId);
}

void BrowserAppState::handleNavigationEvent(const NavigationEvent& event) {
  using enum NavigationState;
  const NavigationState state = event.state;
  const std::string& url = event.url;
  const std::string& tileId = event.tileId;
  std::string line = "Navigation event: " + std::string(nameOf(state));
  if (!url.empty()) line += " " + redactUrlPassword(url);
  if (event.status) line += " status=" + std::to_string(*event.status);
  debugLog(line);

  TileRecord* record = findRecord(tileId);
  if (!record) return;
  bool changed = false;
  // "download": the page's navigation became a download, and the page stays as it was.
  if (state == request || state == provisional || state == finish || state == download) {
    record->loading = state == request || state == provisional;
    changed = true;
  }
  if (state == request || state == provisional || state == finish || state == commit ||
      state == download) {
    changed = changed || record->failure.has_value();
    record->failure.reset();
  }
  // The tile stays on the page it showed: a restore must not download the file again.
  if (state == download) tileManager_->updateTileUrl(tileId, url.empty() ? kBlankUrl : url);
  if (changed) rebuild();
  // The screen's rebuild may have closed tiles.
  record = findRecord(tileId);
  if (!record || url.empty()) return;
  if (state != commit && state != finish && state != urlChanged) return;

  const std::string shown = shownUrlOf(url);
  if (shown.empty() && !record->submittedUrl.empty()) return;
  const std::shared_ptr<AddressFieldModel> field = record->addressField;
  // The tile list's listeners may run here; the record is looked up again after.
  tileManager_->updateTileUrl(tileId, url);
  if (TileRecord* current = findRecord(tileId)) current->displayedUrl = shown;
  if (field->text() != shown) field->setText(shown);
  if (state == finish || state == urlChanged) tileStates_->pageChanged(tileId);
  if (state == finish && !shown.empty() && !isSearchUrl(url, config_.search.url)) {
    if (const TilePtr tile = tileManager_->findTile(tileId)) recordHistoryUrl(url, tile->profileId);
  }
}

void BrowserAppState::handleNavigationError(const NavigationError& error) {
  std::string url = error.url;
  if (const std::string& failing = error.failingUrl; !failing.empty()) url = failing;
  const std::string& message = error.message;
  const std::string description = url.empty() ? message : message + " (" + url + ")";
  if (trimWhitespace(description).empty()) return;
  debugLog("Navigation error: " +
           (url.empty() ? message : message + " (" + redactUrlPassword(url) + ")"));
  const std::string& tileId = error.tileId;
  // A late error for a tile that has closed meanwhile has nothing left to show it on.
  TileRecord* record = findRecord(tileId);
  if (!record) return;
  const std::string& domain = error.domain;
  const std::optional<std::int64_t> code = error.code;

  record->failure = NavigationFailure{std::string(trimWhitespace(message)), url};
  // An error ends the load, so the bar offers Refresh again; only the time-out notice does not.
  const bool loadGoesOn = domain == kUrlErrorDomain && code == url_error::kTimedOut &&
                          message == kNavigationTimedOutMessage;
  if (!loadGoesOn) record->loading = false;
  rebuild();
  record = findRecord(tileId);
  if (!record) return;

  if (domain != kUrlErrorDomain || !code) return;
  if (*code != url_error::kCannotFindHost && *code != url_error::kDnsLookupFailed &&
      *code != url_error::kUnsupportedUrl)
    return;
  if (record->searchFallbackUsed) return;
  const std::string submittedInput(trimWhitespace(record->submittedInput));
  if (submittedInput.empty() || startsWithScheme(submittedInput)) return;
  if (record->submittedUrl.empty()) return;
  if (!url.empty() && url != kBlankUrl && !matchesSubmittedUrl(url, record->submittedUrl)) return;

  record->searchFallbackUsed = true;
  runWithoutWaiting(
      browserController_->openUrl(buildSearchUrl(submittedInput, config_.search.url), tileId),
      "Searching for what was typed");
}

void BrowserAppState::handleActiveTileChange() {
  const auto activeId = tileManager_->activeTileId();
  if (!activeId || activeId == lastActiveTileId_) return;
  if (lastActiveTileId_) {
    if (const auto field = addressField(*lastActiveTileId_)) field->unfocus();
  }
  lastActiveTileId_ = activeId;
  const TilePtr active = tileManager_->activeTile();
  if (!active || active->tileId != *activeId) return;
  // The restore puts the focus into the first tile itself, once.
  if (restoringTiles_) return;
  // A press in a page places the focus itself; a blank tile's field takes it either way.
  if (activatingInPlace_ && focusWish(*activeId) == FocusWish::page) return;
  fulfilFocusWishAfterFrame(*activeId);
}

FocusWish BrowserAppState::focusWish(const std::string& tileId) const {
  const TilePtr tile = tileManager_->findTile(tileId);
  const TileRecord* record = findRecord(tileId);
  // An error page has nothing to type into: the field is where the user goes on.
  const bool showsPage = tile && !shownUrlOf(tile->url).empty() && !(record && record->failure);
  return showsPage ? FocusWish::page : FocusWish::addressField;
}

void BrowserAppState::activateTileInPlace(const std::string& tileId) {
  activatingInPlace_ = true;
  tileManager_->switchToTile(tileId);
  activatingInPlace_ = false;
}

void BrowserAppState::focusActiveAddressField() {
  // Typing would go to a field hidden behind the dialog.
  if (helpDialogOpen || settingsDialogOpen) return;
  const auto active = tileManager_->activeTileId();
  const auto field = active ? addressField(*active) : nullptr;
  if (!field) return;
  field->requestFocus();
  field->selectAll();
}

void BrowserAppState::cancelAddressEdit(const std::string& tileId) {
  addressFieldLeft(tileId);
  const auto field = addressField(tileId);
  if (!field) return;
  if (focusWish(tileId) == FocusWish::page) {
    focusPage(tileId);
  } else {
    field->selectAll();
  }
}

void BrowserAppState::addressFieldLeft(const std::string& tileId) {
  TileRecord* record = findRecord(tileId);
  if (record && record->addressField->text() != record->displayedUrl)
    record->addressField->setText(record->displayedUrl);
}

void BrowserAppState::fulfilFocusWishAfterFrame(const std::string& tileId, bool yieldToUser) {
  if (focusWish(tileId) == FocusWish::addressField) {
    focusAddressFieldAfterFrame(tileId, /*onlyIfStillActive=*/true, yieldToUser);
    return;
  }
  // After the frame: a tile that has just opened has its page widget by then.
  afterNextFrame([this, tileId, yieldToUser] {
    if (!mounted_ || tileManager_->activeTileId() != tileId) return;
    if (yieldToUser && anAddressFieldHasTheFocus()) return;
    if (focusWish(tileId) == FocusWish::page) focusPage(tileId);
  });
}

bool BrowserAppState::anAddressFieldHasTheFocus() const {
  return std::any_of(records_.begin(), records_.end(),
                     [](const auto& entry) { return entry.second.addressField->hasFocus(); });
}

void BrowserAppState::focusPage(const std::string& tileId) {
  // An open dialog keeps the keys (Escape closes it).
  if (helpDialogOpen || settingsDialogOpen) return;
  if (const auto field = addressField(tileId)) field->unfocus();
  debugLog("Focus: page of tile " + tileId);
  if (hooks_.focusPage) hooks_.focusPage(tileId);
}

void BrowserAppState::focusAddressFieldAfterFrame(const std::string& tileId, bool onlyIfStillActive,
                                                  bool yieldToUser) {
  afterNextFrame([this, tileId, onlyIfStillActive, yieldToUser] {
    if (!mounted_) return;
    if (onlyIfStillActive && tileManager_->activeTileId() != tileId) return;
    if (yieldToUser && anAddressFieldHasTheFocus()) return;
    const auto field = addressField(tileId);
    if (!field) return;  // closed before the frame
    field->requestFocus();
    field->selectAll();
  });
}

void BrowserAppState::syncUrlControllers(const std::vector<TilePtr>& tiles) {
  for (const TilePtr& tile : tiles) {
    TileRecord* record = findRecord(tile->tileId);
    if (!record) continue;
    const std::string shown = shownUrlOf(tile->url);
    // A field the user typed over keeps its text.
    const auto& field = record->addressField;
    if (field->text() == record->displayedUrl && field->text() != shown) field->setText(shown);
    record->displayedUrl = shown;
  }
}

void BrowserAppState::syncTileRecords() {
  tileStates_->tilesChanged();
  const std::vector<TilePtr> tiles = tileManager_->tiles();
  std::set<std::string> open;
  for (const TilePtr& tile : tiles) open.insert(tile->tileId);
  std::erase_if(records_, [&](const auto& entry) {
    if (open.count(entry.first)) return false;
    entry.second.addressField->unfocus();
    return true;
  });
  std::optional<std::string> opened;
  for (const TilePtr& tile : tiles) {
    if (records_.count(tile->tileId)) continue;
    const std::string shown = shownUrlOf(tile->url);
    TileRecord record;
    record.addressField = std::make_shared<AddressFieldModel>(shown);
    record.displayedUrl = shown;
    records_.emplace(tile->tileId, std::move(record));
    opened = tile->tileId;
  }
  // A new tile's field asks for the focus while its tile is still the active one: keys never
  // go to a tile the user has left.
  if (opened && !restoringTiles_) focusAddressFieldAfterFrame(*opened, /*onlyIfStillActive=*/true);
}

// ------------------------------------------------------------------------------------ history

Task<void> BrowserAppState::loadHistory() {
  co_await history_->load(config_.history.maxEntries);
}

void BrowserAppState::recordHistoryUrl(const std::string& url, std::int64_t profileId) {
  // Visits arriving while all data is cleared would bring a history back.
  if (clearingAllData_) return;
  history_->recordVisit(url, environment_.loop.nowMs(), config_.history.maxEntries, profileId);
}

Task<void> BrowserAppState::clearHistory(std::optional<std::int64_t> profileId) {
  if (!profileId) {
    co_await history_->clear();
    co_return;
  }
  std::vector<std::int64_t> everyone;
  for (const ProfileConfig& profile : config_.profiles) everyone.push_back(profile.id);
  history_->clearProfile(*profileId, everyone);
}

std::vector<std::string> BrowserAppState::suggestionsFor(const std::string& tileId,
                                                         std::string_view text) const {
  std::optional<std::int64_t> profile;
  if (!config_.history.shareAcrossProfiles) {
    if (const TilePtr tile = tileManager_->findTile(tileId)) profile = tile->profileId;
  }
  return history_->completionIndex().suggestions(text, 8, profile);
}

// ------------------------------------------------------------------------------------ session

void BrowserAppState::attachSessionListeners() {
  if (sessionListeners_) return;
  sessionListeners_ =
      SessionListeners{tileManager_->addListener([this] { scheduleSaveSession(); }),
                       layoutManager_->addListener([this] { scheduleSaveSession(); }),
                       uiVisibility_->addListener([this] { scheduleSaveSession(); })};
}

void BrowserAppState::detachSessionListeners() {
  if (!sessionListeners_) return;
  tileManager_->removeListener(sessionListeners_->tiles);
  layoutManager_->removeListener(sessionListeners_->layout);
  uiVisibility_->removeListener(sessionListeners_->visibility);
  sessionListeners_.reset();
}

void BrowserAppState::scheduleSaveSession() {
  if (sessionSaveSuppressions_ > 0) return;
  sessionSaveTimer_ = environment_.loop.startTimer(kSaveDelay, [this] {
    sessionSaveTimer_.reset();
    saves_->start(SavedData::session, sessionPath(), [this] { return saveSession(); });
  });
}

Task<void> BrowserAppState::saveSession() {
  SessionWorkspace workspace;
  workspace.workspaceId = "0";
  workspace.layout = layoutManager_->currentLayoutName();
  workspace.tileShares = layoutManager_->allShares();
  for (const TilePtr& tile : tileManager_->tiles()) {
    SessionTile saved;
    saved.url = tile->url;
    saved.profileId = tile->profileId;
    saved.stateKey = tile->stateKey;
    saved.zoom = tile->zoom;
    workspace.tiles.push_back(std::move(saved));
  }
  SessionData session;
  session.workspaces.push_back(std::move(workspace));
  session.barsVisible = uiVisibility_->topBarVisible() && uiVisibility_->tileBarsVisible();
  co_await quill::saveSession(environment_.files, std::move(session));
}

Task<void> BrowserAppState::restoreSession() {
  ++sessionSaveSuppressions_;
  std::optional<SessionData> session = co_await loadSession(environment_.files);
  if (!mounted_) co_return;
  if (!session) {
    --sessionSaveSuppressions_;
    restoreStartedOpenings_ = true;
    rebuild();
    co_return;
  }
  const auto& workspaces = session->workspaces;
  auto chosen = std::find_if(workspaces.begin(), workspaces.end(), [&](const auto& workspace) {
    return workspace.workspaceId == session->activeWorkspaceId;
  });
  SessionWorkspace workspace = chosen == workspaces.end() ? workspaces.front() : *chosen;
  const std::vector<std::string> states = co_await loadTileStates(workspace.tiles);
  if (!mounted_) co_return;
  removeUnreferencedTileStates(workspace.tiles);
  layoutManager_->setAllShares(workspace.tileShares);
  layoutManager_->setLayout(workspace.layout);
  uiVisibility_->setVisibility(session->barsVisible, session->barsVisible);
  restoreStartedOpenings_ = true;
  if (workspace.tiles.empty()) {
    --sessionSaveSuppressions_;
    rebuild();
    co_return;
  }
  // Each opening inserts at the front before it first waits, so starting them from the last
  // saved tile to the first leaves the list in the saved order.
  // Restored fields do not each ask for the focus: it goes to the first tile alone.
  restoringTiles_ = true;
  for (std::size_t i = workspace.tiles.size(); i-- > 0;)
    runWithoutWaiting(browserController_->openSavedTile(workspace.tiles[i], states[i]),
                      "Restoring a saved tile");
  restoringTiles_ = false;
  tileManager_->switchToIndex(0);
  // The start's own wish: a field the user has clicked into by then keeps the focus.
  if (const TilePtr first = tileManager_->activeTile())
    fulfilFocusWishAfterFrame(first->tileId, /*yieldToUser=*/true);
  --sessionSaveSuppressions_;
  scheduleSaveSession();
}

Task<std::vector<std::string>> BrowserAppState::loadTileStates(std::vector<SessionTile>& tiles) {
  std::vector<std::string> states;
  std::set<std::string> seen;
  for (SessionTile& tile : tiles) {
    // Two tiles must never write one file.
    if (!tile.stateKey.empty() && !seen.insert(tile.stateKey).second) tile.stateKey.clear();
    std::optional<std::string> state;
    if (!tile.stateKey.empty()) state = co_await loadTileState(environment_.files, tile.stateKey);
    states.push_back(state.value_or(""));
  }
  co_return states;
}

// States of tiles that closed while their removal could not happen (the program was killed).
void BrowserAppState::removeUnreferencedTileStates(const std::vector<SessionTile>& tiles) {
  std::set<std::string> referenced;
  for (const SessionTile& tile : tiles) referenced.insert(tile.stateKey);
  for (const std::string& key : storedStateKeys()) {
    if (!referenced.count(key))
      runWithoutWaiting(removeTileState(environment_.files, key),
                        "Removing the saved state of a closed tile");
  }
}

// ------------------------------------------------------------------------------- command line

Task<void> BrowserAppState::restoreSessionThenCommandLine() {
  try {
    co_await restoreSession();
  } catch (const std::exception& error) {
    debugLog(std::string("Session: restoring failed: ") + error.what());
  }
  if (!mounted_) co_return;
  restoreDone_ = true;
  co_await openCommandLineUrls();
}

void BrowserAppState::openFromCommandLine(const std::vector<std::string>& urls,
                                          std::optional<std::int64_t> profileId) {
  for (const std::string& url : urls) commandLineOpenings_.push_back({url, profileId});
  if (restoreDone_)
    runWithoutWaiting(openCommandLineUrls(), "Opening the addresses from the command line");
}

Task<void> BrowserAppState::openCommandLineUrls() {
  if (openingCommandLineUrls_) co_return;
  openingCommandLineUrls_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{openingCommandLineUrls_};
  while (mounted_ && !commandLineOpenings_.empty()) {
    CommandLineOpening opening = std::move(commandLineOpenings_.front());
    commandLineOpenings_.pop_front();
    const TilePtr active = tileManager_->activeTile();
    const std::int64_t profileId =
        opening.profileId.value_or(active ? active->profileId : config_.defaultProfile().id);
    debugLog("Command line: opening " + redactUrlPassword(opening.url) + " in profile " +
             std::to_string(profileId));
    // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
    std::string sourceTileId = active ? active->tileId : std::string();
    try {
      co_await browserController_->openTileAfter(std::move(sourceTileId), profileId,
                                                 std::move(opening.url));
    } catch (const std::exception& error) {
      debugLog(std::string("Command line: opening a tile failed: ") + error.what());
    }
  }
}

// ----------------------------------------------------------------------------------- settings

Task<void> BrowserAppState::saveSettingsFromDialog(SettingsDraft draft) {
  const std::string path = resolveSettingsPath();
  Task<Json> merging = readSettingsMergedWith(environment_.files, draft);
  Json settings = co_await merging;
  // A failed write leaves the settings in force for this run and is tried again until it works.
  // The first attempt writes what was just merged; a retry merges again with the file as it is
  // then.
  auto justMerged = std::make_shared<std::optional<Json>>(settings);
  saves_->start(SavedData::settings, path, [this, draft, justMerged] {
    if (std::optional<Json> merged = std::exchange(*justMerged, std::nullopt))
      return saveSettingsJson(environment_.files, std::move(*merged));
    return saveSettingsMergedWith(environment_.files, draft);
  });
  AppConfig config = AppConfig::fromJson(settings, path);
  co_await applyConfig(std::move(config));
}

Task<void> BrowserAppState::openSettingsFile() {
  const std::string path = resolveSettingsPath();
  co_await ensureSettingsFile(path);
  const std::unique_ptr<gchar, decltype(&g_free)> uri(
      g_filename_to_uri(path.c_str(), nullptr, nullptr), &g_free);
  const bool opened =
      uri && environment_.openUrlExternally && environment_.openUrlExternally(uri.get());
  if (!opened) debugLog("Failed to open the settings file: " + path);
}

// ------------------------------------------------------------------------------- update check

void BrowserAppState::scheduleUpdateChecks() {
  updateCheckTimer_.reset();
  if (trimWhitespace(appInfo_.api.latestVersionUrl).empty()) return;
  runWithoutWaiting(checkForUpdates(), "Checking for a new version");
  updateCheckTimer_ = environment_.loop.startPeriodicTimer(kUpdateInterval, [this] {
    runWithoutWaiting(checkForUpdates(), "Checking for a new version");
  });
}

Task<void> BrowserAppState::checkForUpdates() {
  const std::string url(trimWhitespace(appInfo_.api.latestVersionUrl));
  if (url.empty() || !parseUri(url)) co_return;
  std::optional<std::string> reply = co_await environment_.versions.fetchLatestVersion(url);
  if (!reply || !mounted_) co_return;
  const std::string latest(trimWhitespace(*reply));
  if (latest.empty()) co_return;
  updateAvailable_ = versionToNumber(appInfo_.version) < versionToNumber(latest);
  rebuild();
}

void BrowserAppState::openDownloadLink() {
  const std::string link(trimWhitespace(appInfo_.links.download));
  if (!link.empty()) openExternalLink(link);
}

void BrowserAppState::openExternalLink(const std::string& url) {
  if (!environment_.openUrlExternally || !environment_.openUrlExternally(url))
    debugLog("Failed to open link: " + url);
}

}  // namespace quill
