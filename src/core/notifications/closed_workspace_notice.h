#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/async/event_loop.h"
#include "base/utils/observable.h"
#include "core/config/session_store.h"
#include "core/layout/workspace_layouts.h"
#include "core/tiles/workspace.h"

namespace quill {

// A closed workspace as it was, for its undo: its place, look, layout and each tile with its
// back/forward list.
struct ClosedWorkspace {
  std::string label;
  std::size_t index = 0;
  WorkspaceLook look;
  WorkspaceLayout layout;
  std::vector<std::pair<SessionTile, std::string>> tiles;
};

// The undo offer after a workspace was closed, shown for as long as an eviction's.
class ClosedWorkspaceNotice : public Observable {
 public:
  explicit ClosedWorkspaceNotice(EventLoop& loop) : loop_(loop) {}

  const std::optional<ClosedWorkspace>& closed() const { return closed_; }
  // A newer closing replaces the offer: that workspace is then gone for good.
  void show(ClosedWorkspace closed);
  // Hands out the offer and ends it.
  std::optional<ClosedWorkspace> take();
  void dismiss();
  void dispose();

 private:
  EventLoop& loop_;
  std::optional<ClosedWorkspace> closed_;
  std::unique_ptr<Timer> dismissTimer_;
  bool disposed_ = false;
};

}  // namespace quill
