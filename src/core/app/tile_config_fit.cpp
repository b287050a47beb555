/*
 * Splits overfull workspaces first, then switches tiles with an unknown profile to the first
 * configured one, waiting for each switch before the next.
 */
#include "core/app/tile_config_fit.h"

#include <set>
#include <string>
#include <vector>

namespace quill {

Task<void> TileConfigFit::fit(AppConfig config) {
  splitToMax(config.layout.tiles);
  co_await reassignMissingProfiles(std::move(config));
}

void TileConfigFit::splitToMax(std::int64_t maxTiles) {
  // Zero or less means no limit; a negative value would also turn huge in the cast below.
  if (maxTiles <= 0) return;
  const auto limit = static_cast<std::size_t>(maxTiles);
  // The workspaces made here are looked at in turn, so none ends up over the limit.
  for (std::size_t index = 0; index < tiles_.workspaces().size(); ++index) {
    const Workspace& workspace = tiles_.workspaces()[index];
    if (workspace.tiles.size() <= limit) continue;
    std::vector<std::string> moving;
    std::size_t staying = workspace.tiles.size();
    // With limit 3 and tiles A to E, E active, the walk skips E and takes D, then C. Inserting at
    // the front keeps them in order as C, D, while A, B and E stay.
    for (auto it = workspace.tiles.rbegin(); it != workspace.tiles.rend() && staying > limit;
         ++it) {
      if ((*it)->tileId == workspace.activeTileId) continue;
      moving.insert(moving.begin(), (*it)->tileId);
      --staying;
    }
    tiles_.moveTilesToNewWorkspace(index, moving);
  }
}

Task<void> TileConfigFit::reassignMissingProfiles(AppConfig config) {
  // Without profiles there is no fallback, and front() below needs one.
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
