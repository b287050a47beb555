#include "core/app/private_profile_openings.h"

namespace quill {

Task<void> PrivateProfileOpenings::switchToNewPrivateProfile(std::string tileId) {
  const std::int64_t profileId = co_await maker_.makeNew();
  // The tile may have closed while the settings were written.
  const TilePtr tile = tiles_.findTile(tileId);
  if (!tile) co_return;
  co_await controller_.switchProfile(tileId, profileId, tile->url);
}

Task<void> PrivateProfileOpenings::openFromCommandLine(std::vector<std::string> urls) {
  const std::int64_t profileId = co_await maker_.firstOrNew();
  commandLine_.open(urls, profileId);
}

}  // namespace quill
