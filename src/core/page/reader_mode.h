#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/utils/observable.h"
#include "core/hotkeys/key_event.h"
#include "core/hotkeys/keyboard_hub.h"
#include "core/tiles/tile_manager.h"
#include "core/webview/webview_host.h"

namespace quill {

// Which tiles show their page's article in the reader view. Control+Alt+R opens it for the active
// tile or leaves it; Escape leaves it. Why a page could not be read stays shown on the tile until
// the next try. Listeners hear of every change.
class ReaderMode : public Observable {
 public:
  static constexpr int kFontSize = 18;

  // `enabled` tells whether hotkeys work.
  ReaderMode(WebViewHost& host, TileManager& tiles, KeyboardHub& keyboard,
             std::function<bool()> enabled);
  ~ReaderMode();
  ReaderMode(const ReaderMode&) = delete;
  ReaderMode& operator=(const ReaderMode&) = delete;

  void start();
  void dispose();

  bool shown(const std::string& tileId) const { return shown_.count(tileId) > 0; }
  // Whether the tile's page looks like an article, as the host found after its load.
  bool available(const std::string& tileId) const { return available_.count(tileId) > 0; }
  // Why the tile's last try found nothing to read; empty when it did, or before any.
  std::string problem(const std::string& tileId) const;
  void toggle(const std::string& tileId);
  // The look in force, as the screen draws it (a desktop switch included): a reader already
  // shown is drawn again in it.
  void setDark(bool dark);

  bool handleKey(const KeyEvent& event);

 private:
  void stateChanged(const ReaderState& state);
  void availabilityChanged(const ReaderAvailability& availability);

  WebViewHost& host_;
  TileManager& tiles_;
  KeyboardHub& keyboard_;
  bool dark_ = false;
  std::function<bool()> enabled_;
  std::set<std::string> shown_;
  std::set<std::string> available_;
  std::map<std::string, std::string> problems_;
  std::vector<Subscription> subscriptions_;
  std::optional<KeyboardHub::HandlerId> keyHandler_;
};

}  // namespace quill
