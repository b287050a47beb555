#pragma once

#include <glib/gi18n.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/utils/observable.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// The tiles whose page has stopped answering, as the host reports them, and what the user
// chose for each. A tile shows its notice while its page does not answer, unless the user
// chose to wait: that lasts until the page answers and then stops again, or until a while has
// passed with the page still hung. Listeners hear of every change the screen shows.
class UnresponsivePages : public Observable {
 public:
  static constexpr const char* kMessage = N_("This page is not responding");
  static constexpr const char* kDetail = N_("It may recover if you wait, or you can stop it.");
  static constexpr const char* kWaitLabel = N_("Wait");
  static constexpr const char* kStopLabel = N_("Stop page");
  // How long waiting keeps the notice away from a page that stays hung.
  static constexpr Milliseconds kWaitLasts{30'000};

  UnresponsivePages(EventLoop& loop, WebViewHost& host, TileManager& tiles);
  ~UnresponsivePages();
  UnresponsivePages(const UnresponsivePages&) = delete;
  UnresponsivePages& operator=(const UnresponsivePages&) = delete;

  void start();
  void dispose();

  bool noticeShown(const std::string& tileId) const;
  // The notice goes until the page answers and stops again, or for `kWaitLasts`.
  void wait(const std::string& tileId);
  // Ends the page's process; the tile's error page follows, with its Reload.
  void stop(const std::string& tileId);

 private:
  void handle(const PageResponsiveness& change);
  void forgetClosedTiles();

  EventLoop& loop_;
  WebViewHost& host_;
  TileManager& tiles_;
  // Tile id -> while the user waits for it: the end of the wait.
  std::map<std::string, std::unique_ptr<Timer>> unresponsive_;
  std::vector<Subscription> subscriptions_;
  std::optional<Observable::ListenerId> tilesListener_;
};

}  // namespace quill
