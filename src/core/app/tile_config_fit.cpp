#include "core/app/tile_config_fit.h"

#include <set>
#include <string>
#include <vector>

namespace quill {

Task<void> TileConfigFit::fit(AppConfig config) {
  co_await trimToMax(config.layout.tiles);
  co_await reassignMissingProfiles(std::move(config));
}

Task<void> TileConfigFit::trimToMax(std::int64_t maxTiles) {
  const auto tiles = tiles_.tiles();
  const auto count = static_cast<std::int64_t>(tiles.size());
  if (maxTiles <= 0 || count <= maxTiles) co_return;
  const auto active = tiles_.activeTileId();
  std::vector<std::string> chosen;
  for (auto it = tiles.rbegin(); it != tiles.rend(); ++it) {
    if (count - static_cast<std::int64_t>(chosen.size()) <= maxTiles) break;
    if ((*it)->tileId == active) continue;
    chosen.push_back((*it)->tileId);
  }
  for (const std::string& tileId : chosen) co_await controller_.closeTile(tileId);
}

Task<void> TileConfigFit::reassignMissingProfiles(AppConfig config) {
  if (config.profiles.empty()) co_return;
  std::set<std::int64_t> known;
  for (const ProfileConfig& profile : config.profiles) known.insert(profile.id);
  const std::int64_t fallback = config.profiles.front().id;
  for (const TilePtr& tile : tiles_.allTiles()) {
    if (known.count(tile->profileId)) continue;
    co_await controller_.switchProfile(tile->tileId, fallback, tile->url);
  }
}

}  // namespace quill
