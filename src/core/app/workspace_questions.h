#pragma once

#include <cstddef>
#include <vector>

#include "base/utils/observable.h"
#include "core/downloads/download_manager.h"
#include "core/page/waiting_dialogs.h"
#include "core/permissions/site_permissions.h"
#include "core/tiles/tile_manager.h"

namespace quill {

// Which workspaces not shown have a tile asking the user something: where a download goes, a
// site's permission, a login or a page's dialog. Their tabs say so, as they say that a page
// notified. Listeners hear when a question comes or goes.
class WorkspaceQuestions : public Observable {
 public:
  WorkspaceQuestions(TileManager& tiles, DownloadManager& downloads, SitePermissions& permissions,
                     WaitingDialogs& dialogs);
  ~WorkspaceQuestions();
  WorkspaceQuestions(const WorkspaceQuestions&) = delete;
  WorkspaceQuestions& operator=(const WorkspaceQuestions&) = delete;

  // False for the shown workspace: its questions are in sight.
  bool workspaceAsks(std::size_t workspaceIndex) const;

 private:
  bool tileAsks(const std::string& tileId) const;

  TileManager& tiles_;
  DownloadManager& downloads_;
  SitePermissions& permissions_;
  WaitingDialogs& dialogs_;
  std::vector<std::pair<Observable*, Observable::ListenerId>> listeners_;
};

}  // namespace quill
