#include "core/app/all_data_reset.h"

#include <string>
#include <vector>

#include "core/config/session_store.h"
#include "core/tiles/tile_info.h"

namespace quill {

Task<void> AllDataReset::run() {
  {
    // The session is saved once, at the end, and never half reset.
    const SessionKeeper::SaveHold hold = parts_.session.holdSaves();
    inProgress_ = true;
    // Whole or halfway, the reset leaves no closed tile to reopen, its own included.
    struct Release {
      AllDataReset& reset;
      ~Release() {
        reset.inProgress_ = false;
        reset.parts_.openings.forgetClosedTiles();
      }
    } release{*this};
    co_await clearEverything();
  }
  parts_.session.scheduleSave();
}

Task<void> AllDataReset::clearEverything() {
  co_await parts_.history.clear();
  parts_.saves.forget(sessionPath());
  co_await clearSession(parts_.files);
  co_await parts_.pageTools.clearSiteZoom();
  std::vector<std::string> ids;
  for (const TilePtr& tile : parts_.tiles.allTiles()) ids.push_back(tile->tileId);
  for (const std::string& tileId : ids) co_await parts_.controller.closeTile(tileId);
  // Back to the one workspace of a first start; the last one left is emptied in place.
  while (parts_.tiles.workspaces().size() > 1)
    parts_.tiles.takeWorkspace(parts_.tiles.workspaces().size() - 1);
  parts_.tiles.takeWorkspace(0);
  parts_.layout.setLayout(config_.layout.defaultLayout);
  parts_.layout.setAllShares({});
  parts_.visibility.setVisibility(true, true);
  co_await parts_.controller.openTile(std::string(kBlankUrl), config_.defaultProfile().id);
  std::vector<std::int64_t> profileIds;
  for (const ProfileConfig& profile : config_.profiles) profileIds.push_back(profile.id);
  co_await parts_.host.clearAllWebsiteData(std::move(profileIds));
  co_await parts_.host.clearCredentials();
}

}  // namespace quill
