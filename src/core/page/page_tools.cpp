/*
 * Connects the find bars, zoom, printing and page full screen of the tiles to the web view host.
 * start() subscribes to the host, the keyboard and the tile list, and dispose() undoes this. User
 * actions change the state kept here and then start a host call without waiting, while host events
 * come back through the handle functions. Leaving full screen on request is the exception: there
 * the state usually changes when the host reports it. followTiles() drops the state of closed
 * tiles.
 */
#include "core/page/page_tools.h"

#include <set>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "core/page/zoom_levels.h"

namespace quill {
namespace {

bool isZoomInLabel(const std::string& label) {
  // On many layouts plus is Shift with the "=" key, so zooming in works with or without Shift.
  return label == "=" || label == "+" || label == "KP_Add";
}
bool isZoomOutLabel(const std::string& label) {
  return label == "-" || label == "KP_Subtract";
}
bool isZoomResetLabel(const std::string& label) {
  return label == "0" || label == "KP_0";
}

void log(const std::string& message) {
  debugLog("[Hotkeys] " + message);
}

}  // namespace

PageTools::PageTools(EventLoop& loop, WebViewHost& host, TileManager& tiles, KeyboardHub& keyboard,
                     FileQueue& files, SaveTracker& saves, PageToolsHooks hooks,
                     Milliseconds saveDelay)
    : loop_(loop),
      host_(host),
      tiles_(tiles),
      keyboard_(keyboard),
      hooks_(std::move(hooks)),
      siteZoom_(loop, files, saves, saveDelay),
      fullScreenNotice_(loop, [this] { notifyListeners(); }) {}

PageTools::~PageTools() {
  // Does nothing if dispose() has already been called, as started_ is then false.
  dispose();
}

void PageTools::start() {
  if (started_) return;
  started_ = true;
  // The callbacks below capture this, so dispose() has to drop them before the object goes.
  subscriptions_.push_back(host_.navigationEvents().listen(
      [this](const NavigationEvent& event) { handleNavigation(event); }));
  subscriptions_.push_back(
      host_.findResults().listen([this](const FindResult& result) { handleFindResult(result); }));
  subscriptions_.push_back(host_.zoomSteps().listen([this](const ZoomStep& step) {
    // Only the sign counts: 3 steps in one event zoom in by one level, and -3 zoom out by one.
    step.steps > 0 ? zoomIn(step.tileId) : zoomOut(step.tileId);
  }));
  subscriptions_.push_back(host_.pageFullScreenEvents().listen(
      [this](const PageFullScreenChange& change) { handlePageFullScreen(change); }));
  keyHandler_ = keyboard_.addHandler([this](const KeyEvent& event) { return handleKey(event); });
  tilesListener_ = tiles_.addListener([this] { followTiles(); });
  runWithoutWaiting(siteZoom_.load(), "Loading the sites' zoom levels");
}

void PageTools::dispose() {
  if (!started_) return;
  started_ = false;
  subscriptions_.clear();
  if (keyHandler_) keyboard_.removeHandler(*keyHandler_);
  keyHandler_.reset();
  if (tilesListener_) tiles_.removeListener(*tilesListener_);
  tilesListener_.reset();
  siteZoom_.dispose();
}

Task<void> PageTools::flush() {
  co_await siteZoom_.flush();
}

Task<void> PageTools::clearSiteZoom() {
  co_await siteZoom_.clear();
}

std::optional<std::string> PageTools::activeTile() const {
  return tiles_.activeTileId();
}

bool PageTools::showsPage(const std::string& tileId) const {
  const TilePtr tile = tiles_.findTile(tileId);
  return tile && !isBlankTileUrl(tile->url);
}

void PageTools::followTiles() {
  std::set<std::string> open;
  for (const TilePtr& tile : tiles_.allTiles()) open.insert(tile->tileId);
  // Bars and committed sites are keyed by tile id and would otherwise pile up as tiles close.
  std::erase_if(findBars_, [&](const auto& entry) { return !open.count(entry.first); });
  std::erase_if(committedSites_, [&](const auto& entry) { return !open.count(entry.first); });
  if (!pageFullScreenTile_) return;
  // The full screen tile itself was closed, so there is no page left to ask to leave.
  if (!open.count(*pageFullScreenTile_)) {
    endPageFullScreen();
    return;
  }
  // Another tile became the active one (a new tile, a switch): it would open hidden under the
  // page with the keyboard in it, so the page leaves full screen first.
  if (activeTile() != activeAtFullScreen_) {
    // Copied because endPageFullScreen() empties the member. With the state cleared first, the
    // host's own report of leaving matches no tile and is ignored by handlePageFullScreen().
    const std::string tileId = *pageFullScreenTile_;
    endPageFullScreen();
    runWithoutWaiting(host_.leavePageFullScreen(tileId), "Leaving the page's full screen");
  }
}

void PageTools::endPageFullScreen() {
  pageFullScreenTile_.reset();
  fullScreenNotice_.end();
  notifyListeners();
}

// ------------------------------------------------------------------------------------- find

std::shared_ptr<FindBarModel> PageTools::findBar(const std::string& tileId) {
  // Creates the bar on first use, closed and without a query. The pointer is shared, so a holder
  // keeps its model even after followTiles() has dropped the entry.
  auto& bar = findBars_[tileId];
  if (!bar) bar = std::make_shared<FindBarModel>();
  return bar;
}

void PageTools::openFind(const std::string& tileId) {
  if (!showsPage(tileId)) return;
  log("Action: find in page");
  const auto bar = findBar(tileId);
  // Read before open() changes it. A bar already open just asks for the focus again and keeps its
  // count and current match.
  const bool wasOpen = bar->isOpen();
  bar->open();
  // Opened again over an earlier query: it is searched for in the page as it is now.
  if (!wasOpen && !bar->query().empty()) findFirst(tileId, bar->query());
  notifyListeners();
}

void PageTools::findFirst(const std::string& tileId, const std::string& query) {
  runWithoutWaiting(host_.findInPage(tileId, query, FindStep::first, FindBarModel::kMaxMatches),
                    "Finding in the page");
}

void PageTools::stopFinding(const std::string& tileId) {
  runWithoutWaiting(host_.stopFind(tileId), "Ending the search in the page");
}

void PageTools::closeFind(const std::string& tileId) {
  auto it = findBars_.find(tileId);
  if (it == findBars_.end() || !it->second->isOpen()) return;
  // Closed before the host is told, so a count still on its way is dropped by handleFindResult().
  // The query stays for the next openFind().
  it->second->close();
  stopFinding(tileId);
  notifyListeners();
  if (hooks_.focusPage) hooks_.focusPage(tileId);
}

void PageTools::setFindQuery(const std::string& tileId, const std::string& query) {
  const auto bar = findBar(tileId);
  // Has to be a copy, as query() returns a reference to the text setQuery() replaces. The
  // comparison comes after the model has cut the query, so a change beyond its byte limit starts
  // no search.
  const std::string before = bar->query();
  bar->setQuery(query);
  if (bar->query() == before) return;
  if (bar->query().empty()) {
    stopFinding(tileId);
  } else {
    findFirst(tileId, bar->query());
  }
  notifyListeners();
}

void PageTools::findStep(const std::string& tileId, FindDirection direction) {
  const auto bar = findBar(tileId);
  // The model moves first and refuses while the count is unknown or zero; the host is then not
  // asked either, so the two stay on the same match.
  if (!bar->step(direction)) return;
  runWithoutWaiting(
      host_.findInPage(tileId, bar->query(),
                       direction == FindDirection::next ? FindStep::next : FindStep::previous,
                       FindBarModel::kMaxMatches),
      "Finding in the page");
  notifyListeners();
}

void PageTools::handleFindResult(const FindResult& result) {
  auto it = findBars_.find(result.tileId);
  if (it == findBars_.end() || !it->second->isOpen()) return;
  it->second->countArrived(result.query, result.matchCount);
  notifyListeners();
}

void PageTools::handleNavigation(const NavigationEvent& event) {
  const std::string& tileId = event.tileId;
  const TilePtr tile = tiles_.findTile(tileId);
  if (!tile) return;
  if (event.state == NavigationState::commit) {
    const std::string& url = event.url;
    const std::string site = SiteZoomStore::siteOf(url);
    // The profile is part of the key because zoom levels are looked up by profile as well as by
    // site.
    const std::string key = std::to_string(tile->profileId) + " " + site;
    auto [place, arrived] = committedSites_.try_emplace(tileId, key);
    // A further page of the same site leaves the zoom alone. The first commit in a tile, or a
    // change of site, goes on to look for a remembered level.
    if (!arrived && place->second == key) return;
    place->second = key;
    // A site chosen before comes back at its level; elsewhere the tile keeps its own.
    if (const auto level = siteZoom_.levelFor(tile->profileId, url); level && *level != tile->zoom)
      applyZoom(tile, *level);
    return;
  }
  // A page that has loaded anew is searched again: the bar stays and shows the new count.
  if (event.state != NavigationState::finish) return;
  auto it = findBars_.find(tileId);
  if (it == findBars_.end() || !it->second->isOpen() || it->second->query().empty()) return;
  // A copy, since the next line empties the model's own query. That step is needed because
  // setQuery() ignores an unchanged query; going through "" resets the count to unknown until the
  // page answers.
  const std::string query = it->second->query();
  it->second->setQuery("");
  it->second->setQuery(query);
  findFirst(tileId, query);
  notifyListeners();
}

// ------------------------------------------------------------------------------------- zoom

double PageTools::zoomOf(const std::string& tileId) const {
  const TilePtr tile = tiles_.findTile(tileId);
  return tile ? tile->zoom : ZoomLevels::kDefault;
}

void PageTools::zoomIn(const std::string& tileId) {
  setZoom(tileId, ZoomLevels::larger(zoomOf(tileId)));
}

void PageTools::zoomOut(const std::string& tileId) {
  setZoom(tileId, ZoomLevels::smaller(zoomOf(tileId)));
}

void PageTools::resetZoom(const std::string& tileId) {
  setZoom(tileId, ZoomLevels::kDefault);
}

void PageTools::setZoom(const std::string& tileId, double level) {
  const TilePtr tile = tiles_.findTile(tileId);
  if (!tile) return;
  level = ZoomLevels::clamped(level);
  // Comes before the comparison, so choosing the level the tile already has is still passed on to
  // be remembered for the site.
  siteZoom_.remember(tile->profileId, tile->url, level);
  if (level == tile->zoom) return;
  applyZoom(tile, level);
}

void PageTools::applyZoom(const TilePtr& tile, double level) {
  // Clamped here too, because handleNavigation() calls this directly with a remembered level. It
  // does not go through setZoom(), so restoring a level is not recorded as a new choice.
  tile->zoom = ZoomLevels::clamped(level);
  debugLog("[Zoom] tile " + tile->tileId + " at " + ZoomLevels::percentText(tile->zoom));
  runWithoutWaiting(host_.setZoom(tile->tileId, tile->zoom), "Zooming the page");
  if (hooks_.zoomChanged) hooks_.zoomChanged();
  notifyListeners();
}

// ------------------------------------------------------------------------ print, full screen

void PageTools::print(const std::string& tileId) {
  if (!showsPage(tileId)) return;
  log("Action: print page");
  runWithoutWaiting(host_.printPage(tileId), "Printing the page");
}

void PageTools::handlePageFullScreen(const PageFullScreenChange& change) {
  if (change.isFullScreen) {
    const TilePtr tile = tiles_.findTile(change.tileId);
    // A second report for the same tile changes nothing, so it does not restart the notice's time.
    if (!tile || pageFullScreenTile_ == change.tileId) return;
    pageFullScreenTile_ = change.tileId;
    // The point of comparison for followTiles(): full screen ends once the active tile is no
    // longer this one, whether or not this is the tile in full screen.
    activeAtFullScreen_ = activeTile();
    fullScreenNotice_.show(tile->url);
  } else {
    // Ignores a report about another tile, and one that arrives after followTiles() has already
    // ended the state.
    if (pageFullScreenTile_ != change.tileId) return;
    pageFullScreenTile_.reset();
    fullScreenNotice_.end();
  }
  notifyListeners();
}

void PageTools::leavePageFullScreen() {
  // Only asks the host; the state and the notice stay until handlePageFullScreen() hears that the
  // page has left.
  if (pageFullScreenTile_)
    runWithoutWaiting(host_.leavePageFullScreen(*pageFullScreenTile_),
                      "Leaving the page's full screen");
}

// The id is taken by value because it is needed after the waits, when the caller's string may be
// gone.
Task<void> PageTools::leaveFullScreenBeforeClosing(std::string tileId) {
  if (pageFullScreenTile_ != tileId) co_return;
  log("Action: leave page full screen before closing its tile");
  co_await host_.leavePageFullScreen(tileId);
  // A page that does not answer (hung, or refusing) is closed in full screen after all.
  const std::int64_t giveUpMs = loop_.nowMs() + kLeaveWait.count();
  // handlePageFullScreen() clears the member while this waits, which ends the loop at the next
  // look, at most about 50 ms later.
  while (pageFullScreenTile_ == tileId && loop_.nowMs() < giveUpMs)
    co_await loop_.delay(Milliseconds(50));
  // Waited for in both cases, whether the page left or the time ran out.
  co_await loop_.delay(kEngineSettle);
}

// ------------------------------------------------------------------------------------- keys

bool PageTools::handleKey(const KeyEvent& event) {
  // Repeats go on from here: held zoom keys and F3 keep stepping, while the other commands turn
  // repeats away themselves.
  if (event.type == KeyEvent::Type::up) return false;
  if (hooks_.dialogOpen && hooks_.dialogOpen()) return false;
  const bool repeat = event.type == KeyEvent::Type::repeat;
  const bool control = keyboard_.isModifierPressed();
  const std::optional<std::string> active = activeTile();
  // Looks without creating, unlike findBar(), so a key press does not leave an empty bar behind
  // for the tile.
  const auto openBar = [&]() -> std::shared_ptr<FindBarModel> {
    if (!active) return nullptr;
    auto it = findBars_.find(*active);
    return it != findBars_.end() && it->second->isOpen() ? it->second : nullptr;
  };

  if (keyboard_.pressed(KeyCommand::findInPage, event) ||
      keyboard_.pressed(KeyCommand::print, event)) {
    // False leaves the key to others: nothing is searched or printed without an active tile or
    // during page full screen.
    if (!active || pageFullScreenTile_ || repeat) return false;
    if (keyboard_.pressed(KeyCommand::print, event)) {
      print(*active);
    } else {
      openFind(*active);
    }
    return true;
  }
  if (!control) {
    // Escape and F3 are the page's own unless a find bar or page full screen is up.
    if (event.label == "Escape" && !repeat) {
      if (pageFullScreenTile_) {
        log("Action: leave page full screen");
        leavePageFullScreen();
        return true;
      }
      // Comes after the full screen check, so with both up the first Escape leaves full screen and
      // a later one closes the bar.
      if (openBar()) {
        log("Action: close find bar");
        closeFind(*active);
        return true;
      }
      return false;
    }
    if (event.label == "F3" && active && !pageFullScreenTile_) {
      const auto bar = openBar();
      if (!bar) {
        if (repeat) return false;
        openFind(*active);
        // openFind() does nothing on a blank tile, so the key counts as handled only if a bar is
        // now open. The count is tested first so that the index does not insert an empty pointer.
        return findBars_.count(*active) && findBars_[*active]->isOpen();
      }
      findStep(*active, event.shift ? FindDirection::previous : FindDirection::next);
      return true;
    }
    return false;
  }

  if (!active || pageFullScreenTile_) return false;
  if (isZoomInLabel(event.label)) {
    log("Action: zoom in");
    zoomIn(*active);
    return true;
  }
  if (isZoomOutLabel(event.label)) {
    log("Action: zoom out");
    zoomOut(*active);
    return true;
  }
  // Placed after zooming in and out, which may repeat while the key is held; a reset needs a fresh
  // press.
  if (repeat) return false;
  if (isZoomResetLabel(event.label)) {
    log("Action: reset zoom");
    resetZoom(*active);
    return true;
  }
  return false;
}

}  // namespace quill
