#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utils/observable.h"
#include "core/app/focus_policy.h"
#include "core/app/fuzzy_match.h"
#include "core/app/tile_page_states.h"
#include "core/browser/browser_controller.h"
#include "core/config/app_config.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// One open page as the switcher lists it.
struct SwitcherEntry {
  std::string tileId;
  std::size_t workspaceIndex = 0;
  std::string workspaceLabel;
  // The page's title, its address while it names none.
  std::string title;
  std::string url;
  std::vector<std::pair<std::size_t, std::size_t>> titleMarks;
  std::vector<std::pair<std::size_t, std::size_t>> urlMarks;
};

// The search over every open tile of every workspace: matches by title and address as the user
// types, the tiles used last first, and shows the chosen one with the keyboard in its page.
class PageSwitcher {
 public:
  PageSwitcher(const AppConfig& config, TileManager& tiles, TilePageStates& pages,
               FocusPolicy& focus, BrowserController& controller);
  ~PageSwitcher();
  PageSwitcher(const PageSwitcher&) = delete;
  PageSwitcher& operator=(const PageSwitcher&) = delete;

  // Tiles whose every typed word is one run of letters come before those matched scattered;
  // within each, the tile used last comes first.
  std::vector<SwitcherEntry> entries(std::string_view query) const;
  // Shows the tile's workspace, makes it active and puts the keyboard in its page.
  void show(const std::string& tileId);
  // The typed text as an address, or a search, in a new tile of the shown workspace.
  void openInNewTile(std::string_view text);
  static std::string newTileLabel(std::string_view text);
  void dispose();

 private:
  void followActiveTile();

  const AppConfig& config_;
  TileManager& tiles_;
  TilePageStates& pages_;
  FocusPolicy& focus_;
  BrowserController& controller_;
  std::map<std::string, std::uint64_t> lastUse_;
  std::uint64_t useClock_ = 0;
  std::optional<Observable::ListenerId> listener_;
};

}  // namespace quill
