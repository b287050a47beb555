#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "core/browser/network_probes.h"
#include "core/config/session_store.h"
#include "core/notifications/eviction_state.h"
#include "core/tiles/closed_tiles.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// Whether a new tile's address gets the diagnostic probes that explain a failed load later. A
// page's tile never does: a page must not make the browser connect where it chooses.
enum class AddressProbes { run, skip };

// Every tile operation that changes the tile list and the tile's web view together, including
// making room by evicting the last tile when all places are taken.
class BrowserController {
 public:
  using EvictionCallback = std::function<void(const EvictedTileInfo& evicted, std::int64_t index,
                                              const std::string& newTileId)>;

  BrowserController(TileManager& tileManager, WebViewHost& webviewHost, EventLoop& loop,
                    std::int64_t defaultProfileId, NetworkProbes& probes);

  std::int64_t defaultProfileId() const { return defaultProfileId_; }
  void setDefaultProfileId(std::int64_t profileId) { defaultProfileId_ = profileId; }
  // Told about every eviction that made room for a new tile.
  void setOnTileEvicted(EvictionCallback callback) { onTileEvicted_ = std::move(callback); }
  // Told about every closed tile once its web view has gone, with its back/forward list.
  // Awaited before a tile the user closes goes (its page may need to leave full screen first).
  void setBeforeClosing(std::function<Task<void>(std::string tileId)> callback) {
    beforeClosing_ = std::move(callback);
  }
  void setOnTileClosed(std::function<void(ClosedTile)> callback) {
    onTileClosed_ = std::move(callback);
  }
  // Names a tile's page (its title) for the notice of its eviction.
  void setPageTitles(std::function<std::string(const std::string& tileId)> titleOf) {
    titleOf_ = std::move(titleOf);
  }
  // The state a sleeping tile wakes with (none: it has a view), kept for its reopening when it
  // closes.
  void setSleepingStateOf(std::function<std::optional<std::string>(const std::string&)> stateOf) {
    sleepingStateOf_ = std::move(stateOf);
  }
  std::int64_t tileCounter() const { return tileCounter_; }

  // Without a profile: the shown workspace's, else the default one.
  Task<void> openTile(std::optional<std::string> url = std::nullopt,
                      std::optional<std::int64_t> profileOverride = std::nullopt);
  // A tile of the saved session, with its state key and its back/forward list (empty: none).
  Task<void> openSavedTile(SessionTile saved, std::string sessionState);
  // A tile a page opened: no diagnostic probes (a page must not make the browser connect
  // anywhere on its behalf).
  Task<void> openTileAfter(std::string sourceTileId, std::optional<std::int64_t> profileId,
                           std::string url, bool activate = true);
  // At the end of a workspace that need not be shown (a tile moved out of a full one, a closed
  // workspace brought back), with its state key and back/forward list; nothing when it is full.
  Task<void> openTileInWorkspace(std::size_t workspaceIndex, SessionTile saved,
                                 std::string sessionState);
  // A saved tile at the end of a workspace not shown, without its view (made when the tile is
  // first shown); none when the workspace is full.
  TilePtr addTileWithoutView(std::size_t workspaceIndex, SessionTile saved);
  // Opens a closed tile again at its place (or the end), active, with its back/forward list;
  // evicts the last tile when all places are taken.
  Task<void> reopenTile(ClosedTile closed);
  // Without an id: the active tile.
  Task<void> closeTile(std::optional<std::string> tileId = std::nullopt);
  Task<void> switchProfile(std::string tileId, std::int64_t profileId, std::string url);
  Task<void> openUrl(std::string url, std::string tileId);
  Task<void> goBack(std::optional<std::string> tileId = std::nullopt);
  Task<void> reload(std::optional<std::string> tileId = std::nullopt);
  Task<void> reloadBypassingCache(std::optional<std::string> tileId = std::nullopt);
  Task<void> goForward(std::optional<std::string> tileId = std::nullopt);
  Task<void> stopLoading(std::string tileId);
  // The user accepts the certificate the tile's last load was refused for.
  Task<void> acceptCertificate(std::string tileId);

  Task<void> undoEviction(EvictionState state);
  Task<std::optional<EvictionResult>> evictLastTile();
  // Closes the tile, remembers it for reopening and answers its back/forward list.
  Task<std::string> closeAndRemember(std::string tileId);
  // Puts an evicted tile back at its place; false when the list has no room for it.
  Task<bool> restoreEvictedTile(EvictionResult eviction);

  void probeConnectivity(const std::string& url) {
    probes_.probeConnectivity(url, routeOf(defaultProfileId_));
  }
  void probeHttp(const std::string& url) { probes_.probeHttp(url, routeOf(defaultProfileId_)); }
  // Which way each profile's connections go; the desktop's settings until it is set.
  void setRouteOf(std::function<ProxyRoute(std::int64_t profileId)> routeOf) {
    routeOf_ = std::move(routeOf);
  }

 private:
  std::string makeTileId();
  std::optional<std::string> activeTileId() const;
  void startProbes(const std::string& url, std::int64_t profileId);
  ProxyRoute routeOf(std::int64_t profileId) const {
    return routeOf_ ? routeOf_(profileId) : ProxyRoute{};
  }
  void reportEviction(const std::optional<EvictionResult>& eviction, const std::string& newTileId);
  Task<void> addTile(TilePtr tile, std::optional<EvictionResult> eviction,
                     const std::function<bool(TilePtr)>& insert, AddressProbes probes,
                     std::string sessionState = {});

  TileManager& tileManager_;
  WebViewHost& webviewHost_;
  EventLoop& loop_;
  NetworkProbes& probes_;
  std::function<ProxyRoute(std::int64_t profileId)> routeOf_;
  std::int64_t defaultProfileId_;
  std::int64_t tileCounter_ = 0;
  EvictionCallback onTileEvicted_;
  std::function<void(ClosedTile)> onTileClosed_;
  std::function<std::string(const std::string& tileId)> titleOf_;
  std::function<Task<void>(std::string tileId)> beforeClosing_;
  std::function<std::optional<std::string>(const std::string&)> sleepingStateOf_;
};

}  // namespace quill
