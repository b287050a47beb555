/*
 * Keeps the tile list and the web views in step: each tile opened with a view goes into the tile
 * manager first and gets its view from the host afterwards. Openings that find the list full first
 * evict its last tile and then share addTile(), which reports the eviction so that it can be
 * undone, or puts the evicted tile back. Closing goes the other way, with the tile leaving the
 * list before its view is disposed of. As other actions can run during every wait, tiles are
 * looked up again by id where it matters.
 */
#include "core/browser/browser_controller.h"

#include "core/tiles/tile_info.h"

namespace quill {
namespace {

std::string orBlank(std::string url) {
  return url.empty() ? kBlankUrl : url;
}

}  // namespace

BrowserController::BrowserController(TileManager& tileManager, WebViewHost& webviewHost,
                                     EventLoop& loop, std::int64_t defaultProfileId,
                                     NetworkProbes& probes)
    : tileManager_(tileManager),
      webviewHost_(webviewHost),
      loop_(loop),
      probes_(probes),
      defaultProfileId_(defaultProfileId) {}

std::string BrowserController::makeTileId() {
  // The counter keeps ids apart within one millisecond: at time 1000 with the counter at 4, two
  // tiles get "tile-1000-4" and "tile-1000-5".
  return "tile-" + std::to_string(loop_.nowMs()) + "-" + std::to_string(tileCounter_++);
}

std::optional<std::string> BrowserController::activeTileId() const {
  const TilePtr active = tileManager_.activeTile();
  if (!active || active->tileId.empty()) return std::nullopt;
  return active->tileId;
}

// Both probes take the route of the profile that will load the page, so they test the same way out
// as the page itself.
void BrowserController::startProbes(const std::string& url, std::int64_t profileId) {
  const ProxyRoute route = routeOf(profileId);
  probes_.probeConnectivity(url, route);
  probes_.probeHttp(url, route);
}

void BrowserController::reportEviction(const std::optional<EvictionResult>& eviction,
                                       const std::string& newTileId) {
  // Silent when nothing was evicted or nobody listens. An empty `newTileId` means that no new tile
  // took the place, so an undo has none to close.
  if (eviction && onTileEvicted_) onTileEvicted_(eviction->evicted, eviction->index, newTileId);
}

// The common part of both openings: insert, create the web view, offer the undo; or, when the
// list filled up meanwhile, put the evicted tile back.
Task<void> BrowserController::addTile(TilePtr tile, std::optional<EvictionResult> eviction,
                                      const std::function<bool(TilePtr)>& insert,
                                      AddressProbes probes, std::string sessionState) {
  // The tile is inserted before the wait for its view, so that overlapping openings already count
  // it against the limit.
  if (!insert(tile)) {
    // Openings that overlapped filled the list meanwhile. The evicted tile goes back, or, when
    // even that place is taken, keeps its undo offer: a tile is never lost without one.
    if (!eviction) co_return;
    const bool restored = co_await restoreEvictedTile(*eviction);
    if (!restored) reportEviction(eviction, "");
    co_return;
  }
  try {
    co_await webviewHost_.createWebView(tile->tileId, tile->url, tile->profileId,
                                        std::move(sessionState), tile->zoom);
  } catch (...) {
    // The evicted tile is gone either way: keep its undo offer before passing the failure on.
    reportEviction(eviction, tile->tileId);
    throw;
  }
  reportEviction(eviction, tile->tileId);
  // Once the view is made: at start the probes' network set-up (a session, the proxy resolver)
  // would otherwise come before the first page's load and the first frame.
  if (probes == AddressProbes::run) startProbes(tile->url, tile->profileId);
}

Task<void> BrowserController::openTile(std::optional<std::string> url,
                                       std::optional<std::int64_t> profileOverride) {
  // Opening may evict and wait: the workspace's profile is read before.
  const std::int64_t profileId = profileOverride.value_or(
      tileManager_.activeWorkspace().look.profileId.value_or(defaultProfileId_));
  std::optional<EvictionResult> eviction;
  // The room is checked before the wait and may be gone after it, which is why addTile() still
  // handles a refused insert.
  if (!tileManager_.canOpenNewTile()) eviction = co_await evictLastTile();
  TilePtr tile = makeTile(makeTileId(), orBlank(url.value_or("")), profileId);
  co_await addTile(
      tile, std::move(eviction), [this](TilePtr t) { return tileManager_.openTile(std::move(t)); },
      AddressProbes::run);
}

Task<void> BrowserController::openSavedTile(SessionTile saved, std::string sessionState) {
  std::optional<EvictionResult> eviction;
  if (!tileManager_.canOpenNewTile()) eviction = co_await evictLastTile();
  TilePtr tile = makeTile(makeTileId(), orBlank(std::move(saved.url)), saved.profileId);
  // A saved key replaces the one of the new tile; an empty one must not, so the tile then keeps
  // what makeTile() gave it.
  if (!saved.stateKey.empty()) tile->stateKey = std::move(saved.stateKey);
  tile->zoom = saved.zoom;
  tile->unreadSessionMembers = unreadSessionText(saved.unread);
  co_await addTile(
      tile, std::move(eviction), [this](TilePtr t) { return tileManager_.openTile(std::move(t)); },
      AddressProbes::run, std::move(sessionState));
}

// Evicts nothing: when the workspace takes no more tiles, addTile() gets no eviction to restore
// and returns without creating a view.
Task<void> BrowserController::openTileInWorkspace(std::size_t workspaceIndex, SessionTile saved,
                                                  std::string sessionState) {
  TilePtr tile = makeTile(makeTileId(), orBlank(std::move(saved.url)), saved.profileId);
  if (!saved.stateKey.empty()) tile->stateKey = std::move(saved.stateKey);
  tile->zoom = saved.zoom;
  tile->unreadSessionMembers = unreadSessionText(saved.unread);
  co_await addTile(
      tile, std::nullopt,
      [this, workspaceIndex](TilePtr t) {
        return tileManager_.appendTileTo(workspaceIndex, std::move(t));
      },
      AddressProbes::skip, std::move(sessionState));
}

// Only lists the tile; its web view is left to be made separately. Answers null when the workspace
// refuses it, and otherwise the same tile object that the list holds.
TilePtr BrowserController::addTileWithoutView(std::size_t workspaceIndex, SessionTile saved) {
  TilePtr tile = makeTile(makeTileId(), orBlank(std::move(saved.url)), saved.profileId);
  if (!saved.stateKey.empty()) tile->stateKey = std::move(saved.stateKey);
  tile->zoom = saved.zoom;
  tile->unreadSessionMembers = unreadSessionText(saved.unread);
  return tileManager_.appendTileTo(workspaceIndex, tile) ? tile : nullptr;
}

Task<void> BrowserController::openTileAfter(std::string sourceTileId,
                                            std::optional<std::int64_t> profileId, std::string url,
                                            bool activate) {
  std::optional<EvictionResult> eviction;
  if (!tileManager_.canOpenNewTile()) eviction = co_await evictLastTile();
  // Without a given profile this takes the default one and, unlike openTile(), does not ask the
  // active workspace.
  TilePtr tile =
      makeTile(makeTileId(), orBlank(std::move(url)), profileId.value_or(defaultProfileId_));
  // The lambda may refer to `sourceTileId`, as the parameter lives in this coroutine's frame until
  // the awaited addTile() is done.
  co_await addTile(
      tile, std::move(eviction),
      [this, &sourceTileId, activate](TilePtr t) {
        return tileManager_.openTileAfter(std::move(t), sourceTileId, activate);
      },
      AddressProbes::skip);
}

Task<void> BrowserController::reopenTile(ClosedTile closed) {
  std::optional<EvictionResult> eviction;
  if (!tileManager_.canOpenNewTile()) eviction = co_await evictLastTile();
  // The tile comes back under a new id; its address, profile, place and back/forward list are what
  // carry over.
  TilePtr tile = makeTile(makeTileId(), orBlank(closed.url), closed.profileId);
  const std::int64_t index = closed.index;
  co_await addTile(
      tile, std::move(eviction),
      [this, index](TilePtr t) { return tileManager_.openTileAtIndex(std::move(t), index); },
      AddressProbes::skip, std::move(closed.sessionState));
}

Task<std::optional<EvictionResult>> BrowserController::evictLastTile() {
  const auto tiles = tileManager_.tiles();
  if (tiles.empty()) co_return std::nullopt;
  // Everything the undo needs is gathered while the tile is still listed, since closing removes
  // it. With 12 tiles the last has index 11.
  EvictionResult result{EvictedTileInfo::fromTile(*tiles.back()),
                        static_cast<std::int64_t>(tiles.size()) - 1};
  if (titleOf_) result.evicted.pageTitle = titleOf_(result.evicted.tileId);
  // The undo, or reopening it, brings the page back with its back/forward list.
  result.evicted.sessionState = co_await closeAndRemember(result.evicted.tileId);
  co_return result;
}

// Puts the tile back under its old id, whose view has been disposed of by now, unlike
// undoEviction(), which makes a new id. Answers false, with no view created, when the list refuses
// the tile.
Task<bool> BrowserController::restoreEvictedTile(EvictionResult eviction) {
  TilePtr tile = eviction.evicted.toTile(eviction.evicted.tileId);
  if (!tileManager_.openTileAtIndex(tile, eviction.index)) co_return false;
  co_await webviewHost_.createWebView(tile->tileId, tile->url, tile->profileId,
                                      eviction.evicted.sessionState, tile->zoom);
  co_return true;
}

Task<void> BrowserController::undoEviction(EvictionState state) {
  // The tile that caused the eviction goes first, unless it has been closed already.
  if (tileManager_.findTile(state.newTileId)) co_await closeTile(state.newTileId);
  TilePtr tile = state.evicted.toTile(makeTileId());
  // The place may have been filled since, so this insert may go over the limit, and its answer is
  // not checked.
  tileManager_.openTileAtIndex(tile, state.index, TileLimit::exceed);
  co_await webviewHost_.createWebView(tile->tileId, tile->url, tile->profileId,
                                      state.evicted.sessionState, tile->zoom);
}

Task<void> BrowserController::closeTile(std::optional<std::string> tileId) {
  // The active tile is settled before the wait below; otherwise switching tiles during
  // beforeClosing_ would close a different one.
  const std::optional<std::string> target = tileId ? tileId : activeTileId();
  if (!target) co_return;
  if (beforeClosing_) {
    co_await beforeClosing_(*target);
    // Closed meanwhile (the key again): once is enough.
    if (!tileManager_.findTile(*target)) co_return;
  }
  co_await closeAndRemember(*target);
}

// Takes the tile off the list, disposes of its view and answers the session state the view left
// behind. The order matters: the sleeping state, address and index are read first, because they
// are looked up by an id that the list is about to drop.
Task<std::string> BrowserController::closeAndRemember(std::string tileId) {
  ClosedTile closed;
  // A sleeping tile's host has no view to answer with.
  const std::optional<std::string> asleep =
      sleepingStateOf_ ? sleepingStateOf_(tileId) : std::nullopt;
  if (const TilePtr tile = tileManager_.findTile(tileId)) {
    closed = {tile->tileId,
              tile->url,
              tile->profileId,
              static_cast<std::int64_t>(tileManager_.indexOf(tileId).value_or(0)),
              {}};
  }
  tileManager_.closeTile(tileId);
  // An id with no tile in the list still has its view disposed of, but there is nothing to report
  // as closed.
  const bool known = !closed.tileId.empty();
  try {
    closed.sessionState = co_await webviewHost_.disposeWebView(tileId);
  } catch (...) {
    // Without its back/forward list, the tile can still come back at its address.
    if (onTileClosed_ && known) onTileClosed_(std::move(closed));
    throw;
  }
  // For a sleeping tile the state stored when it fell asleep wins over whatever the host answered.
  if (asleep) closed.sessionState = *asleep;
  // Copied before `closed` is moved to the listener, as the caller needs the state as well.
  std::string sessionState = closed.sessionState;
  if (onTileClosed_ && known) onTileClosed_(std::move(closed));
  co_return sessionState;
}

// Replaces the tile's web view with one in the other profile, under the same tile id.
Task<void> BrowserController::switchProfile(std::string tileId, std::int64_t profileId,
                                            std::string url) {
  const TilePtr tile = tileManager_.findTile(tileId);
  if (!tile) co_return;
  tile->profileId = profileId;
  // Same URL: only so that the list's listeners learn of the new profile.
  tileManager_.updateTileUrl(tileId, tile->url);
  // The old view's state is dropped and the new view gets an empty one, so the back/forward list
  // does not follow into the other profile.
  co_await webviewHost_.disposeWebView(tileId);
  const std::string target = orBlank(std::move(url));
  startProbes(target, profileId);
  // Closed meanwhile: a new web view would run on with no tile to dispose of it.
  if (!tileManager_.findTile(tileId)) co_return;
  co_await webviewHost_.createWebView(tileId, target, profileId, {}, tile->zoom);
}

Task<void> BrowserController::openUrl(std::string url, std::string tileId) {
  // An empty address is ignored here, whereas the openings turn it into the blank page.
  if (url.empty()) co_return;
  tileManager_.updateTileUrl(tileId, url);
  const TilePtr tile = tileManager_.findTile(tileId);
  // With no such tile the probes use the default profile's route; the navigation is still passed
  // to the host.
  startProbes(url, tile ? tile->profileId : defaultProfileId_);
  co_await webviewHost_.navigate(tileId, url);
}

Task<void> BrowserController::goBack(std::optional<std::string> tileId) {
  // A given id wins over the active tile, and with neither nothing happens. The reloads and
  // goForward() choose their target the same way.
  const auto target = tileId ? tileId : activeTileId();
  if (target) co_await webviewHost_.goBack(*target);
}

Task<void> BrowserController::reload(std::optional<std::string> tileId) {
  const auto target = tileId ? tileId : activeTileId();
  if (target) co_await webviewHost_.reload(*target);
}

Task<void> BrowserController::acceptCertificate(std::string tileId) {
  co_await webviewHost_.acceptCertificate(std::move(tileId));
}

Task<void> BrowserController::reloadBypassingCache(std::optional<std::string> tileId) {
  const auto target = tileId ? tileId : activeTileId();
  if (target) co_await webviewHost_.reloadBypassingCache(*target);
}

Task<void> BrowserController::goForward(std::optional<std::string> tileId) {
  const auto target = tileId ? tileId : activeTileId();
  if (target) co_await webviewHost_.goForward(*target);
}

// Needs an explicit tile id, as acceptCertificate() does: neither falls back to the active tile.
Task<void> BrowserController::stopLoading(std::string tileId) {
  co_await webviewHost_.stopLoading(std::move(tileId));
}

}  // namespace quill
