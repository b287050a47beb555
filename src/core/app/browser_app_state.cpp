#include "core/app/browser_app_state.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>

#include <glib.h>

#include "core/async/completion.h"
#include "core/channel/navigation_error_codes.h"
#include "core/config/session_store.h"
#include "core/config/settings_loader.h"
#include "core/utils/debug_log.h"
#include "core/utils/text.h"
#include "core/utils/url_utils.h"

namespace quill {
namespace {

constexpr const char* kBlankUrl = "about:blank";

// Navigation records: a missing or null value reads as "", others in their text form.
std::string textOf(const Value& record, std::string_view key) {
  const Value& value = record[key];
  return value.isNull() ? std::string() : value.toText();
}

std::optional<std::int64_t> codeOf(const Value& record) {
  const Value& value = record["code"];
  if (value.isInt()) return value.asInt();
  if (value.isNull()) return std::nullopt;
  const std::string text = value.toText();
  std::int64_t code = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return code;
}

std::string shownUrlOf(const std::string& url) { return url == kBlankUrl ? "" : url; }

}  // namespace

BrowserAppState::BrowserAppState(AppEnvironment environment, AppConfig config,
                                 AppInfoConfig appInfo, ScreenHooks hooks)
    : environment_(std::move(environment)),
      config_(std::move(config)),
      appInfo_(std::move(appInfo)),
      hooks_(std::move(hooks)) {}

BrowserAppState::~BrowserAppState() {
  if (mounted_) dispose();
}

void BrowserAppState::detach(Task<void> task) {
  // Started without waiting; a failure reaches no one.
  (void)task;
}

HotkeyTargets BrowserAppState::hotkeyTargets() {
  return {environment_.loop,    environment_.keyboard, *browserController_, *layoutManager_,
          *tileManager_,        *uiVisibility_,        [this] {
            if (hooks_.openHelpDialog) hooks_.openHelpDialog();
          }};
}

void BrowserAppState::initState() {
  webviewHost_ = std::make_unique<WebViewHost>(environment_.channel, environment_.loop);
  detach(webviewHost_->setLoggingEnabled(appInfo_.logging.enabled));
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
  hotkeyManager_ = std::make_unique<HotkeyManager>(hotkeyTargets(), config_.hotkeys);

  subscriptions_.push_back(webviewHost_->navigationErrors().listen(
      [this](const Value& error) { handleNavigationError(error); }));
  subscriptions_.push_back(webviewHost_->navigationEvents().listen(
      [this](const Value& event) { handleNavigationEvent(event); }));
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

  mounted_ = true;
  activeTileListener_ = tileManager_->addListener([this] { handleActiveTileChange(); });
  attachSessionListeners();
  detach(loadHistory());
  detach(restoreSession());
  scheduleUpdateChecks();
}

void BrowserAppState::dispose() {
  if (!mounted_) return;
  sessionSaveTimer_.reset();
  historySaveTimer_.reset();
  updateCheckTimer_.reset();
  detachSessionListeners();
  if (activeTileListener_) tileManager_->removeListener(*activeTileListener_);
  activeTileListener_.reset();
  // The managers stay allocated until destruction: operations still in flight may touch them.
  webviewHost_->dispose();
  hotkeyManager_->dispose();
  notificationManager_->dispose();
  subscriptions_.clear();
  addressFields_.clear();
  displayedUrls_.clear();
  historyEntries_.clear();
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
  config_ = std::move(config);
  rebuild();
  layoutManager_->updateConfig(config_.layout);
  tileManager_->setMaxTiles(config_.layout.tiles);
  browserController_->setDefaultProfileId(config_.defaultProfile().id);
  refreshHotkeys(hotkeyManager_, hotkeyTargets(), config_.hotkeys);
  if (enforceHistoryLimit(historyEntries_, config_.history.maxEntries)) {
    markHistoryChanged();
    rebuild();
    scheduleSaveHistory();
  }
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
  // Quitting before the restore has opened anything must not replace a good session file with
  // an empty one.
  if (!restoreStartedOpenings_) co_return true;
  try {
    co_await saveSession();
  } catch (const std::exception& error) {
    debugLog(std::string("Failed to save session on exit: ") + error.what());
  }
  co_return true;
}

Task<void> BrowserAppState::clearAllData() {
  sessionSaveTimer_.reset();
  historySaveTimer_.reset();
  ++sessionSaveSuppressions_;
  clearingAllData_ = true;
  try {
    historyEntries_.clear();
    markHistoryChanged();
    rebuild();
    co_await quill::clearHistory(environment_.files);
    co_await clearSession(environment_.files);
    std::vector<std::string> ids;
    for (const TilePtr& tile : tileManager_->tiles()) ids.push_back(tile->tileId);
    for (const std::string& tileId : ids) co_await browserController_->closeTile(tileId);
    layoutManager_->setLayout(config_.layout.defaultLayout);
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
  scheduleSaveSession();
}

// -------------------------------------------------------------------------------- tile events

void BrowserAppState::handleNewTileRequest(const NewTileRequest& request) {
  if (request.sourceTileId.empty() || request.url.empty()) return;
  std::optional<std::int64_t> profile;
  if (const TilePtr source = tileManager_->findTile(request.sourceTileId))
    profile = source->profileId;
  detach(browserController_->openTileAfter(request.sourceTileId, profile, request.url));
}

void BrowserAppState::handleTileEvicted(const EvictedTileInfo& evicted, std::int64_t index,
                                        const std::string& newTileId) {
  notificationManager_->showEvictionNotification({evicted, index, newTileId});
}

Task<void> BrowserAppState::handleUndoEviction(EvictionState state) {
  try {
    co_await browserController_->undoEviction(std::move(state));
  } catch (const std::exception& error) {
    debugLog(std::string("Failed to undo eviction: ") + error.what());
  }
}

void BrowserAppState::handleWebviewFocus(const std::string& tileId) {
  if (hooks_.clearUiFocus) hooks_.clearUiFocus();
  for (const auto& [id, field] : addressFields_) field->unfocus();
  tileManager_->switchToTile(tileId);
}

// --------------------------------------------------------------------------------- navigation

std::shared_ptr<AddressFieldModel> BrowserAppState::addressField(const std::string& tileId) const {
  for (const auto& [id, field] : addressFields_) {
    if (id == tileId) return field;
  }
  return nullptr;
}

bool BrowserAppState::isLoading(const std::string& tileId) const {
  auto it = loadingTiles_.find(tileId);
  return it != loadingTiles_.end() && it->second;
}

std::optional<NavigationFailure> BrowserAppState::navigationFailure(
    const std::string& tileId) const {
  auto it = navigationFailures_.find(tileId);
  if (it == navigationFailures_.end()) return std::nullopt;
  return it->second;
}

std::string BrowserAppState::displayedUrl(const std::string& tileId) const {
  auto it = displayedUrls_.find(tileId);
  return it == displayedUrls_.end() ? std::string() : it->second;
}

void BrowserAppState::submitUrl(const TileInfo& tile, const std::string& text) {
  const std::string trimmed(trimWhitespace(text));
  if (trimmed.empty()) return;
  const bool isAddress = classifyInput(trimmed).isUrl;
  const std::string target =
      isAddress ? normalizeUrl(trimmed) : buildSearchUrl(trimmed, config_.search.url);
  submittedInputs_[tile.tileId] = trimmed;
  submittedUrls_[tile.tileId] = target;
  searchFallbackUsed_[tile.tileId] = !isAddress;
  displayedUrls_[tile.tileId] = target;
  detach(browserController_->openUrl(target, tile.tileId));
  if (const auto field = addressField(tile.tileId)) {
    field->setText(target);
    field->unfocus();
  }
}

void BrowserAppState::handleNavigationEvent(const Value& event) {
  const std::string state = textOf(event, "state");
  const std::string url = textOf(event, "url");
  const std::string tileId = textOf(event, "tileId");
  if (state.empty()) return;
  std::string line = "Navigation event: " + state;
  if (!url.empty()) line += " " + redactUrlPassword(url);
  if (event.contains("status")) line += " status=" + event["status"].toText();
  debugLog(line);

  if (!tileId.empty()) {
    bool changed = false;
    if (state == "request" || state == "provisional" || state == "finish") {
      loadingTiles_[tileId] = state != "finish";
      changed = true;
    }
    if (state == "request" || state == "provisional" || state == "finish" || state == "commit")
      changed = navigationFailures_.erase(tileId) > 0 || changed;
    if (changed) rebuild();
  }
  if (url.empty() || tileId.empty()) return;
  if (state != "commit" && state != "finish" && state != "urlChanged") return;

  const std::string shown = shownUrlOf(url);
  auto submitted = submittedUrls_.find(tileId);
  if (shown.empty() && submitted != submittedUrls_.end() && !submitted->second.empty()) return;
  tileManager_->updateTileUrl(tileId, url);
  displayedUrls_[tileId] = shown;
  if (const auto field = addressField(tileId); field && field->text() != shown) field->setText(shown);
  if (state == "finish" && !shown.empty() && !isSearchUrl(shown, config_.search.url))
    recordHistoryUrl(shown);
}

void BrowserAppState::handleNavigationError(const Value& error) {
  std::string url = textOf(error, "url");
  if (const std::string failing = textOf(error, "failingUrl"); !failing.empty()) url = failing;
  const std::string message = textOf(error, "message");
  const std::string description = url.empty() ? message : message + " (" + url + ")";
  if (trimWhitespace(description).empty()) return;
  debugLog("Navigation error: " +
           (url.empty() ? message : message + " (" + redactUrlPassword(url) + ")"));
  const std::string tileId = textOf(error, "tileId");
  if (tileId.empty()) return;
  const std::string domain = textOf(error, "domain");
  const std::optional<std::int64_t> code = codeOf(error);

  navigationFailures_[tileId] = {std::string(trimWhitespace(message)), url};
  rebuild();

  if (domain != kUrlErrorDomain || !code) return;
  if (*code != url_error::kCannotFindHost && *code != url_error::kDnsLookupFailed &&
      *code != url_error::kUnsupportedUrl)
    return;
  if (searchFallbackUsed_[tileId]) return;
  const std::string submittedInput(trimWhitespace(submittedInputs_[tileId]));
  if (submittedInput.empty() || startsWithScheme(submittedInput)) return;
  const std::string& submittedUrl = submittedUrls_[tileId];
  if (submittedUrl.empty()) return;
  if (!url.empty() && url != kBlankUrl && !matchesSubmittedUrl(url, submittedUrl)) return;

  searchFallbackUsed_[tileId] = true;
  detach(browserController_->openUrl(buildSearchUrl(submittedInput, config_.search.url), tileId));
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
  if (!active->url.empty() && active->url != kBlankUrl) return;
  focusAddressFieldAfterFrame(*activeId, /*onlyIfStillActive=*/true);
}

void BrowserAppState::focusAddressFieldAfterFrame(const std::string& tileId,
                                                  bool onlyIfStillActive) {
  afterNextFrame([this, tileId, onlyIfStillActive] {
    if (!mounted_) return;
    if (onlyIfStillActive && tileManager_->activeTileId() != tileId) return;
    const auto field = addressField(tileId);
    if (!field) {
      // The field does not exist yet: the next sync focuses it.
      if (onlyIfStillActive) pendingUrlFocusTileId_ = tileId;
      return;
    }
    field->requestFocus();
    field->selectAll();
  });
}

void BrowserAppState::removeTileState(const std::string& tileId) {
  displayedUrls_.erase(tileId);
  loadingTiles_.erase(tileId);
  navigationFailures_.erase(tileId);
  submittedInputs_.erase(tileId);
  submittedUrls_.erase(tileId);
  searchFallbackUsed_.erase(tileId);
}

void BrowserAppState::syncUrlControllers(const std::vector<TilePtr>& tiles) {
  std::set<std::string> open;
  for (const TilePtr& tile : tiles) open.insert(tile->tileId);
  std::erase_if(addressFields_, [&](const auto& entry) {
    if (open.count(entry.first)) return false;
    entry.second->unfocus();
    removeTileState(entry.first);
    return true;
  });
  for (const TilePtr& tile : tiles) {
    const std::string shown = shownUrlOf(tile->url);
    auto field = addressField(tile->tileId);
    if (!field) {
      field = std::make_shared<AddressFieldModel>(shown);
      addressFields_.emplace_back(tile->tileId, field);
      pendingUrlFocusTileId_ = tile->tileId;
    }
    auto displayed = displayedUrls_.find(tile->tileId);
    // A field the user typed over keeps its text.
    if (displayed != displayedUrls_.end() && field->text() == displayed->second &&
        field->text() != shown)
      field->setText(shown);
    displayedUrls_[tile->tileId] = shown;
  }
  if (pendingUrlFocusTileId_) {
    const std::string tileId = *std::exchange(pendingUrlFocusTileId_, std::nullopt);
    focusAddressFieldAfterFrame(tileId, /*onlyIfStillActive=*/false);
  }
}

// ------------------------------------------------------------------------------------ history

Task<void> BrowserAppState::loadHistory() {
  HistoryData loaded = co_await quill::loadHistory(environment_.files);
  if (!mounted_ || clearingAllData_) co_return;
  historyEntries_ = std::move(loaded);
  const bool trimmed = enforceHistoryLimit(historyEntries_, config_.history.maxEntries);
  markHistoryChanged();
  historyLoaded_ = true;
  rebuild();
  if (trimmed) scheduleSaveHistory();
}

void BrowserAppState::recordHistoryUrl(const std::string& url) {
  // Visits arriving while all data is cleared would bring a history back.
  if (clearingAllData_) return;
  const std::string key = normalizeHistoryUrl(url);
  if (key.empty() || key == kBlankUrl) return;
  const std::int64_t now = environment_.loop.nowMs();
  if (HistoryEntry* existing = historyEntries_.find(key)) {
    existing->count += 1;
    existing->lastVisited = now;
  } else {
    historyEntries_.put({key, 1, now});
  }
  enforceHistoryLimit(historyEntries_, config_.history.maxEntries);
  markHistoryChanged();
  rebuild();
  scheduleSaveHistory();
}

void BrowserAppState::markHistoryChanged() { historyOrderStale_ = true; }

void BrowserAppState::resortHistoryIfStale() const {
  if (!historyOrderStale_) return;
  sortedHistory_ = buildSortedHistoryEntries(historyEntries_);
  completionIndex_.rebuild(sortedHistory_);
  historyOrderStale_ = false;
}

const std::vector<HistoryEntry>& BrowserAppState::sortedHistory() const {
  resortHistoryIfStale();
  return sortedHistory_;
}

const CompletionIndex& BrowserAppState::completionIndex() const {
  resortHistoryIfStale();
  return completionIndex_;
}

void BrowserAppState::scheduleSaveHistory() {
  // Before the start-up load has completed, a save would replace the file with a stub.
  if (!historyLoaded_) return;
  historySaveTimer_ = environment_.loop.startTimer(kSaveDelay, [this] {
    historySaveTimer_.reset();
    detach(saveHistory(environment_.files, historyEntries_));
  });
}

Task<void> BrowserAppState::clearHistory() {
  historySaveTimer_.reset();
  historyEntries_.clear();
  markHistoryChanged();
  rebuild();
  co_await quill::clearHistory(environment_.files);
}

// ------------------------------------------------------------------------------------ session

void BrowserAppState::attachSessionListeners() {
  if (sessionListeners_) return;
  sessionListeners_ = SessionListeners{
      tileManager_->addListener([this] { scheduleSaveSession(); }),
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
    detach(saveSession());
  });
}

Task<void> BrowserAppState::saveSession() {
  SessionWorkspace workspace;
  workspace.workspaceId = "0";
  workspace.layout = layoutManager_->currentLayoutName();
  for (const TilePtr& tile : tileManager_->tiles()) workspace.tiles.push_back({tile->url, tile->profileId});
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
  const SessionWorkspace& workspace = chosen == workspaces.end() ? workspaces.front() : *chosen;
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
  for (auto it = workspace.tiles.rbegin(); it != workspace.tiles.rend(); ++it)
    detach(browserController_->openTile(it->url, it->profileId));
  tileManager_->switchToIndex(0);
  --sessionSaveSuppressions_;
  scheduleSaveSession();
}

// ----------------------------------------------------------------------------------- settings

Task<void> BrowserAppState::saveSettingsFromDialog(SettingsDraft draft) {
  const std::string path = resolveSettingsPath();
  co_await ensureSettingsFile(path);
  JsonFileContent content = readJsonObjectFile(path);
  using Status = JsonFileContent::Status;
  // Rewriting a file we could not read would destroy everything the dialog does not show.
  if (content.status == Status::invalid || content.status == Status::unreadable ||
      content.status == Status::notAnObject)
    throw std::runtime_error("settings.json cannot be read, so it is not rewritten: " + content.problem);
  Json settings = std::move(content.object);
  for (const char* key : {"layout", "search"}) {
    if (settings.contains(key) && !settings[key].is_null() && !settings[key].is_object())
      throw std::runtime_error(std::string("settings.json: \"") + key + "\" is not an object; not rewritten");
  }
  Json layout = settings.contains("layout") && settings["layout"].is_object() ? settings["layout"] : Json::object();
  layout["tiles"] = draft.tiles;
  settings["layout"] = std::move(layout);
  if (settings.contains("theme") && settings["theme"].is_object()) {
    settings["theme"]["mode"] = draft.themeMode;
  } else {
    settings["theme"] = draft.themeMode;
  }
  Json search = settings.contains("search") && settings["search"].is_object() ? settings["search"] : Json::object();
  search["url"] = draft.searchUrl;
  settings["search"] = std::move(search);
  Json profiles = Json::array();
  for (const ProfileConfig& profile : draft.profiles) profiles.push_back(profile.toJson());
  settings["profiles"] = std::move(profiles);
  co_await saveSettingsJson(settings);
  AppConfig config = AppConfig::fromJson(settings, path);
  co_await applyConfig(std::move(config));
}

Task<void> BrowserAppState::openSettingsFile() {
  const std::string path = resolveSettingsPath();
  co_await ensureSettingsFile(path);
  // An argument vector, no shell: the path is only ever a path.
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(path.c_str()), nullptr};
  GPid pid = 0;
  if (!g_spawn_async(nullptr, argv, nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, &pid, nullptr))
    co_return;  // no opener on this desktop: reported to no one
  Completion<Done> ended;
  auto* waiting = new Completion<Done>(ended);
  g_child_watch_add(pid, [](GPid child, gint, gpointer data) {
    std::unique_ptr<Completion<Done>> done(static_cast<Completion<Done>*>(data));
    g_spawn_close_pid(child);
    done->resolve(Done{});
  }, waiting);
  co_await ended;
}

// ------------------------------------------------------------------------------- update check

void BrowserAppState::scheduleUpdateChecks() {
  updateCheckTimer_.reset();
  if (trimWhitespace(appInfo_.api.latestVersionUrl).empty()) return;
  detach(checkForUpdates());
  updateCheckTimer_ = environment_.loop.startPeriodicTimer(
      kUpdateInterval, [this] { detach(checkForUpdates()); });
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
