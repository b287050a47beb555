#pragma once

#include <glib/gi18n.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <functional>

#include "core/notifications/closed_workspace_notice.h"

namespace quill {

// "Closed workspace “Mail” and its 3 tiles" with Undo, while the notice offers it.
class ClosedWorkspaceToast : public Gtk::Revealer {
 public:
  ClosedWorkspaceToast(ClosedWorkspaceNotice& notice, std::function<void()> onUndo);
  ~ClosedWorkspaceToast() override;
  Gtk::Button& undoButton() { return undo_; }
  Gtk::Label& text() { return text_; }

 private:
  void sync();

  ClosedWorkspaceNotice& notice_;
  std::function<void()> onUndo_;
  Gtk::Label text_;
  Gtk::Button undo_{_("Undo")};
  Observable::ListenerId listener_;
};

}  // namespace quill
