#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/history_listing.h"
#include "core/app/history_model.h"
#include "core/app/tile_navigation.h"
#include "core/browser/browser_controller.h"
#include "core/config/app_config.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// What the history view shows and does: the visits of the active tile's profile (every
// profile's when history is shared), opening one in the active tile or a new one, and
// forgetting a visit, a day's visits or a site's.
class HistoryBrowser {
 public:
  HistoryBrowser(const AppConfig& config, EventLoop& loop, HistoryModel& history,
                 const TileManager& tiles, BrowserController& controller,
                 TileNavigation& navigation);
  HistoryBrowser(const HistoryBrowser&) = delete;
  HistoryBrowser& operator=(const HistoryBrowser&) = delete;

  // Whose visits are listed; nothing: every profile's.
  std::optional<std::int64_t> scope() const;
  // "History of profile Work", or of every profile.
  std::string heading() const;
  std::vector<HistoryDay> listing(std::string_view query) const;

  void openInActiveTile(const std::string& url);
  void openInNewTile(const std::string& url);

  // Each answers how many addresses left the listed history.
  std::size_t forgetVisit(const std::string& url);
  std::size_t forgetDay(const std::vector<HistoryDay>& listed, const std::string& date);
  std::size_t forgetSite(const std::string& url);

  // "Today", "Yesterday", or the date written out, for a day of the listing.
  std::string dayLabel(const std::string& date) const;
  // "14:05", the local time of a visit.
  static std::string timeLabel(std::int64_t milliseconds);

 private:
  const AppConfig& config_;
  EventLoop& loop_;
  HistoryModel& history_;
  const TileManager& tiles_;
  BrowserController& controller_;
  TileNavigation& navigation_;
};

}  // namespace quill
