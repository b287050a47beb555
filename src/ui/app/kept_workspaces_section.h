#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/app/workspace_bookmarks.h"

namespace quill {

// In a workspace's menu: "Bookmark all tiles of this workspace", and the workspaces kept so far,
// each opened as a workspace of its own or as tiles of the shown one, or forgotten.
class KeptWorkspacesSection : public Gtk::Box {
 public:
  // `workspaceIndex` names the menu's workspace; `close` closes the menu.
  KeptWorkspacesSection(BookmarkStore& store, WorkspaceBookmarks& kept,
                        std::function<std::size_t()> workspaceIndex, std::function<void()> close);
  ~KeptWorkspacesSection() override;

  Gtk::Button& keepButton() { return keep_; }
  Gtk::Label& status() { return status_; }
  // The kept workspaces' ids, as listed.
  const std::vector<std::int64_t>& listed() const { return listed_; }
  // The listed workspace's buttons: open as a workspace, open here, forget.
  Gtk::Button* openButton(std::size_t row, WorkspaceBookmarks::Where where);
  Gtk::Button* forgetButton(std::size_t row);
  void refill();

 private:
  void open(std::int64_t id, WorkspaceBookmarks::Where where);
  static Task<void> openThenTell(Task<WorkspaceBookmarks::Opened> opening,
                                 std::weak_ptr<KeptWorkspacesSection*> self);

  BookmarkStore& store_;
  WorkspaceBookmarks& kept_;
  std::function<std::size_t()> workspaceIndex_;
  std::function<void()> close_;
  Gtk::Button keep_;
  Gtk::Box rows_{Gtk::Orientation::VERTICAL, 2};
  Gtk::Label status_;
  std::vector<std::int64_t> listed_;
  struct RowButtons {
    Gtk::Button* asWorkspace;
    Gtk::Button* here;
    Gtk::Button* forget;
  };
  std::vector<RowButtons> buttons_;
  std::shared_ptr<KeptWorkspacesSection*> self_;
};

}  // namespace quill
