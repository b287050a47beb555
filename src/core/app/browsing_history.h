#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "core/app/history_model.h"
#include "core/config/app_config.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// The history as the configuration shapes it: its limit, whether profiles share it, which
// visits count, and each tile's completions.
class BrowsingHistory {
 public:
  // While `recordingPaused` answers true, visits are not counted.
  BrowsingHistory(const AppConfig& config, EventLoop& loop, HistoryModel& model,
                  const TileManager& tiles, std::function<bool()> recordingPaused);
  BrowsingHistory(const BrowsingHistory&) = delete;
  BrowsingHistory& operator=(const BrowsingHistory&) = delete;

  Task<void> load();
  // The configuration changed from `before`: the addresses only a removed profile visited go
  // with it, and the history keeps to its limit.
  void configChanged(const AppConfig& before);
  void recordVisit(const std::string& url, std::int64_t profileId);
  // The page at the address in the profile's tile has the title now.
  void recordTitle(const std::string& url, std::string_view title, std::int64_t profileId);
  // Without a profile: everyone's history, and the file goes.
  Task<void> clear(std::optional<std::int64_t> profileId = std::nullopt);
  // The address field's completions in the tile: its own profile's addresses, or every
  // profile's when history is shared.
  std::vector<std::string> suggestionsFor(const std::string& tileId, std::string_view text) const;

  const HistoryData& entries() const { return model_.entries(); }
  std::vector<HistoryEntry> sortedEntries() const {
    return buildSortedHistoryEntries(model_.entries());
  }
  const CompletionIndex& completionIndex() const { return model_.completionIndex(); }

 private:
  const AppConfig& config_;
  EventLoop& loop_;
  HistoryModel& model_;
  const TileManager& tiles_;
  std::function<bool()> recordingPaused_;
};

}  // namespace quill
