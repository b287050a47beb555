#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/utils/observable.h"
#include "core/hotkeys/key_event.h"
#include "core/hotkeys/keyboard_hub.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// What a tile's page is doing that its bar shows: how far its load has come, and whether it
// plays sound and is muted. Mutes and unmutes a tile (its speaker, or Control+M for the active
// one) and tells which workspaces hold a tile that plays. Listeners hear of every change.
class TileActivity : public Observable {
 public:
  struct State {
    bool loading = false;
    double progress = 0;
    bool playing = false;
    bool muted = false;
  };

  // `enabled` tells whether the configuration lets hotkeys work.
  TileActivity(WebViewHost& host, TileManager& tiles, KeyboardHub& keyboard,
               std::function<bool()> enabled);
  ~TileActivity();
  TileActivity(const TileActivity&) = delete;
  TileActivity& operator=(const TileActivity&) = delete;

  void start();
  void dispose();

  // A tile the host said nothing of yet: not loading, silent.
  State stateOf(const std::string& tileId) const;
  void toggleMuted(const std::string& tileId);
  // Whether a tile of the workspace plays sound that can be heard or is muted.
  bool workspacePlays(std::size_t workspaceIndex) const;

  bool handleKey(const KeyEvent& event);

 private:
  void loadProgressed(const LoadProgress& progress);
  void audioChanged(const AudioState& audio);
  void forgetClosedTiles();

  WebViewHost& host_;
  TileManager& tiles_;
  KeyboardHub& keyboard_;
  std::function<bool()> enabled_;
  std::map<std::string, State> states_;
  std::vector<Subscription> subscriptions_;
  std::optional<KeyboardHub::HandlerId> keyHandler_;
  std::optional<Observable::ListenerId> tilesListener_;
};

}  // namespace quill
