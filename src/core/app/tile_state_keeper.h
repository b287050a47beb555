#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "core/config/private_profile.h"
#include "core/notifications/save_tracker.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// Keeps each open tile's back/forward list and scroll position in its state file: captured from
// the host a quiet moment after the page navigated or scrolled, and at quitting; deleted when
// the tile closes. An empty capture never replaces a state on disk.
class TileStateKeeper {
 public:
  // Longer than the engine takes to note a scroll position in the page's history entry (a few
  // hundred milliseconds), so that the capture holds it.
  static constexpr Milliseconds kCaptureDelay{1500};

  TileStateKeeper(EventLoop& loop, FileQueue& files, SaveTracker& saves, WebViewHost& host,
                  TileManager& tiles);
  TileStateKeeper(const TileStateKeeper&) = delete;
  TileStateKeeper& operator=(const TileStateKeeper&) = delete;

  // A private profile's tiles have no state file.
  void setIsPrivate(IsPrivateProfile isPrivate) { isPrivate_ = std::move(isPrivate); }
  // The tile's page navigated or scrolled.
  void pageChanged(const std::string& tileId);
  // The tile list or the profiles changed: new tiles are followed, closed tiles' states deleted,
  // and so are those of tiles whose profile is private now.
  void tilesChanged();
  // Captures and writes every open tile's state, for quitting.
  Task<void> captureAll();
  // Stops capturing; nothing is written afterwards.
  void dispose();

 private:
  struct Kept {
    std::string stateKey;
    std::unique_ptr<Timer> capture;
    // What is on disk: a capture of the same text writes nothing.
    std::string written;
  };
  Task<void> capture(std::string tileId);
  void startCapture(const std::string& tileId);
  void removeState(const std::string& stateKey);

  EventLoop& loop_;
  FileQueue& files_;
  SaveTracker& saves_;
  WebViewHost& host_;
  TileManager& tiles_;
  std::map<std::string, Kept> kept_;
  IsPrivateProfile isPrivate_;
  bool disposed_ = false;
};

}  // namespace quill
