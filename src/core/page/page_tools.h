#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "base/utils/observable.h"
#include "core/hotkeys/key_event.h"
#include "core/hotkeys/keyboard_hub.h"
#include "core/page/find_bar_model.h"
#include "core/page/full_screen_notice.h"
#include "core/page/site_zoom_store.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// What the page tools ask of the rest of the app. Unset hooks do nothing.
struct PageToolsHooks {
  // Moves the keyboard focus into the tile's page.
  std::function<void(const std::string& tileId)> focusPage;
  // A dialog covers the tiles: their keys wait.
  std::function<bool()> dialogOpen;
  // A tile's zoom changed: the session is saved.
  std::function<void()> zoomChanged;
};

// What a tile does with its page besides navigating: find in page, zoom, print, and a page's
// own full screen. Owns the find bars and the per-site zoom memory, takes the keys for them
// (Ctrl+F, F3, Escape while a find bar or page full screen is up, Ctrl+plus/minus/0, Ctrl+P)
// and talks to the host. Listeners hear of every change the screen shows.
class PageTools : public Observable {
 public:
  PageTools(EventLoop& loop, WebViewHost& host, TileManager& tiles, KeyboardHub& keyboard,
            FileQueue& files, SaveTracker& saves, PageToolsHooks hooks, Milliseconds saveDelay);
  ~PageTools();
  PageTools(const PageTools&) = delete;
  PageTools& operator=(const PageTools&) = delete;

  // Listens to the host, the tiles and the keys, and reads the zoom memory.
  void start();
  void dispose();
  // Writes what is still waiting to be saved (when quitting).
  Task<void> flush();
  // Forgets every site's zoom ("reset all data").
  Task<void> clearSiteZoom();

  // --- find in page
  // The tile's find bar (made when first asked for).
  std::shared_ptr<FindBarModel> findBar(const std::string& tileId);
  void openFind(const std::string& tileId);
  // Closes the bar, removes the highlight and gives the page the keys again.
  void closeFind(const std::string& tileId);
  void setFindQuery(const std::string& tileId, const std::string& query);
  void findStep(const std::string& tileId, FindDirection direction);

  // --- zoom
  double zoomOf(const std::string& tileId) const;
  void zoomIn(const std::string& tileId);
  void zoomOut(const std::string& tileId);
  void resetZoom(const std::string& tileId);
  // The level the user chose for the tile; its site remembers it in the tile's profile.
  void setZoom(const std::string& tileId, double level);
  const SiteZoomStore& siteZoom() const { return siteZoom_; }
  SiteZoomStore& siteZoom() { return siteZoom_; }

  // --- print and full screen
  void print(const std::string& tileId);
  // The tile whose page shows an element in full screen.
  const std::optional<std::string>& pageFullScreenTile() const { return pageFullScreenTile_; }
  void leavePageFullScreen();
  // Before the tile closes: a page in full screen leaves it, and the engine is given time to
  // finish giving the window back (a view taken out of its window before then, or while in full
  // screen, crashes the engine). At most kLeaveWait for the page's report, then kEngineSettle.
  static constexpr Milliseconds kLeaveWait{3000};
  static constexpr Milliseconds kEngineSettle{1500};
  Task<void> leaveFullScreenBeforeClosing(std::string tileId);
  // Empty while no notice shows over the page in full screen.
  const std::string& fullScreenNoticeText() const { return fullScreenNotice_.shownText(); }
  void pointerAtTopEdge() { fullScreenNotice_.pointerAtTopEdge(); }

  bool handleKey(const KeyEvent& event);

 private:
  void applyZoom(const TilePtr& tile, double level);
  void handleNavigation(const NavigationEvent& event);
  void handleFindResult(const FindResult& result);
  void handlePageFullScreen(const PageFullScreenChange& change);
  void followTiles();
  void endPageFullScreen();
  bool showsPage(const std::string& tileId) const;
  std::optional<std::string> activeTile() const;
  void findFirst(const std::string& tileId, const std::string& query);
  void stopFinding(const std::string& tileId);

  EventLoop& loop_;
  WebViewHost& host_;
  TileManager& tiles_;
  KeyboardHub& keyboard_;
  PageToolsHooks hooks_;
  SiteZoomStore siteZoom_;
  std::map<std::string, std::shared_ptr<FindBarModel>> findBars_;
  // The profile and site each tile last committed, so that the site's level is applied once
  // when the tile arrives there, not at every page of the site.
  std::map<std::string, std::string> committedSites_;
  std::optional<std::string> pageFullScreenTile_;
  // The tile the user was in when the page took the screen: going to another leaves it.
  std::optional<std::string> activeAtFullScreen_;
  FullScreenNotice fullScreenNotice_;
  std::vector<Subscription> subscriptions_;
  std::optional<KeyboardHub::HandlerId> keyHandler_;
  std::optional<Observable::ListenerId> tilesListener_;
  bool started_ = false;
};

}  // namespace quill
