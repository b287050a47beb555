#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// Puts to sleep the tiles of the workspaces not shown once they have been off screen for a
// while: the host disposes of the view and hands back its back/forward list, scroll position and
// zoom, as a restart would keep them; the profile's network session and context stay. A sleeping
// tile wakes once its workspace is shown, its page loaded once at its place. The host refuses a
// page that still needs its view (audio, a question, a login, a dialog, typed text); the app
// adds what it knows (a download, the user's "keep awake").
class TileSleeper {
 public:
  // How often the tiles off screen are looked at (more often for a shorter sleep time): a tile
  // sleeps at most this much after its time.
  static constexpr Milliseconds kCheckInterval{30'000};
  static constexpr Milliseconds kDefaultSleepAfter{15 * 60 * 1000};
  using MustStayAwake = std::function<bool(const std::string& tileId)>;

  TileSleeper(EventLoop& loop, TileManager& tiles, WebViewHost& host, MustStayAwake mustStayAwake);
  ~TileSleeper();
  TileSleeper(const TileSleeper&) = delete;
  TileSleeper& operator=(const TileSleeper&) = delete;

  // Zero or less: tiles never sleep.
  void setSleepAfter(Milliseconds after);
  // A tile opened without its view (a workspace restored but not shown): it wakes with this
  // state (empty: at its address) when first shown.
  void addAsleep(const std::string& tileId, std::string sessionState);
  bool isAsleep(const std::string& tileId) const;
  // The user's "keep awake": the tile never sleeps while it is set.
  void setKeptAwake(const std::string& tileId, bool keptAwake);
  bool isKeptAwake(const std::string& tileId) const;
  // The state a sleeping tile would wake with; none for a tile with a view.
  std::optional<std::string> sleepingState(const std::string& tileId) const;
  // Stops following the tiles; nothing sleeps or wakes afterwards.
  void dispose();

 private:
  enum class Phase { awake, fallingAsleep, asleep, waking };
  struct Kept {
    Phase phase = Phase::awake;
    // On the wall clock of the loop; none while it is shown.
    std::optional<std::int64_t> offScreenSinceMs;
    std::string sessionState;
    bool keptAwake = false;
    // Shown while it fell asleep: it wakes as soon as the host has answered.
    bool wakeWanted = false;
  };
  void tilesChanged();
  void followTile(const TilePtr& tile, bool shown);
  void checkOffScreenTiles();
  void updateChecks();
  bool due(const Kept& kept, std::int64_t nowMs) const;
  Task<void> sleep(std::string tileId);
  Task<void> wake(std::string tileId);
  void startWake(const std::string& tileId);

  EventLoop& loop_;
  TileManager& tiles_;
  WebViewHost& host_;
  MustStayAwake mustStayAwake_;
  Milliseconds sleepAfter_ = kDefaultSleepAfter;
  std::map<std::string, Kept> kept_;
  std::optional<Observable::ListenerId> listener_;
  std::unique_ptr<Timer> checks_;
  // Kept by the tasks on their way, which find it false once this has gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
