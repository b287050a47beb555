/*
 * Answers whether a workspace out of sight has a tile waiting for the user, and passes on change
 * notices from downloads, permissions and dialogs. Nothing is cached: each call asks the three
 * sources again. The tile manager is not listened to, so switching workspaces gives no notice from
 * here.
 */
#include "core/app/workspace_questions.h"

#include <algorithm>
#include <initializer_list>

namespace quill {

WorkspaceQuestions::WorkspaceQuestions(TileManager& tiles, DownloadManager& downloads,
                                       SitePermissions& permissions, WaitingDialogs& dialogs)
    : tiles_(tiles), downloads_(downloads), permissions_(permissions), dialogs_(dialogs) {
  for (Observable* source :
       std::initializer_list<Observable*>{&downloads_, &permissions_, &dialogs_})
    listeners_.emplace_back(source, source->addListener([this] { notifyListeners(); }));
}

WorkspaceQuestions::~WorkspaceQuestions() {
  // The listeners capture `this`, so they must be removed before the object goes; the sources have
  // to outlive it.
  for (auto& [source, id] : listeners_) source->removeListener(id);
}

bool WorkspaceQuestions::workspaceAsks(std::size_t workspaceIndex) const {
  const auto& workspaces = tiles_.workspaces();
  if (workspaceIndex >= workspaces.size() || workspaceIndex == tiles_.activeWorkspaceIndex())
    return false;
  const auto& tiles = workspaces[workspaceIndex].tiles;
  return std::any_of(tiles.begin(), tiles.end(),
                     [this](const TilePtr& tile) { return tileAsks(tile->tileId); });
}

bool WorkspaceQuestions::tileAsks(const std::string& tileId) const {
  return downloads_.questionFor(tileId) || permissions_.pending(tileId) || dialogs_.waiting(tileId);
}

}  // namespace quill
