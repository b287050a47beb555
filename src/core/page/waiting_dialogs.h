#pragma once

#include <glib/gi18n.h>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/utils/observable.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// A page's dialog takes the keyboard only in the tile the user is in: the host learns which
// tile that is from here, and holds the dialogs of the others. While one of the app's own
// dialogs (Settings, Help) has the keys, the user is in no tile: even the active tile's page
// waits until it closes. The tiles whose page waits on a held dialog show it in their bar until
// the user goes there. Listeners hear of each change.
class WaitingDialogs : public Observable {
 public:
  static constexpr const char* kBadgeText = "!";
  static constexpr const char* kBadgeTooltip = N_("This page is waiting for you: go to the tile");

  WaitingDialogs(WebViewHost& host, TileManager& tiles, std::function<bool()> appDialogOpen);
  ~WaitingDialogs();
  WaitingDialogs(const WaitingDialogs&) = delete;
  WaitingDialogs& operator=(const WaitingDialogs&) = delete;

  void start();
  void dispose();

  bool waiting(const std::string& tileId) const { return waiting_.count(tileId) > 0; }
  // An app dialog opened or closed: the host hears where the user is now.
  void appDialogsChanged() { tellActiveTile(); }

 private:
  void handle(const PageDialogWaiting& change);
  void tilesChanged();
  void tellActiveTile();

  WebViewHost& host_;
  TileManager& tiles_;
  std::function<bool()> appDialogOpen_;
  std::set<std::string> waiting_;
  // What the host was last told: none before the first tile.
  std::optional<std::string> toldActive_;
  std::vector<Subscription> subscriptions_;
  std::optional<Observable::ListenerId> tilesListener_;
};

}  // namespace quill
