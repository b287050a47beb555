#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/channel/webview_events.h"
#include "core/app/focus_policy.h"
#include "core/app/tile_page_states.h"
#include "core/app/tile_state_keeper.h"
#include "core/browser/browser_controller.h"
#include "core/config/app_config.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// The address an error is about: the failing one where the host names it.
const std::string& addressOf(const NavigationError& error);

// Takes a tile where the user sends it and follows where it goes: the submission from the
// address field, the host's navigation events and errors, and the fall-back to a search for
// typed words that turned out to name no host.
class TileNavigation {
 public:
  // `recordVisit` hears each finished page load worth keeping in the history; `changed` each
  // change the screen shows.
  TileNavigation(const AppConfig& config, TileManager& tiles, BrowserController& controller,
                 TilePageStates& pages, FocusPolicy& focus, TileStateKeeper& tileStates,
                 std::function<void(const std::string& url, std::int64_t profileId)> recordVisit,
                 std::function<void()> changed);
  TileNavigation(const TileNavigation&) = delete;
  TileNavigation& operator=(const TileNavigation&) = delete;

  void submitUrl(const TileInfo& tile, const std::string& text);
  void handleNavigationEvent(const NavigationEvent& event);
  void handleNavigationError(const NavigationError& error);
  // The user's answer on the error page of a refused certificate; nothing for another page.
  void acceptCertificateRisk(const std::string& tileId);

 private:
  void showFailedAddress(TileRecord& record, const NavigationError& error);
  void searchInsteadIfNoHost(const NavigationError& error);

  const AppConfig& config_;
  TileManager& tiles_;
  BrowserController& controller_;
  TilePageStates& pages_;
  FocusPolicy& focus_;
  TileStateKeeper& tileStates_;
  std::function<void(const std::string&, std::int64_t)> recordVisit_;
  std::function<void()> changed_;
};

}  // namespace quill
