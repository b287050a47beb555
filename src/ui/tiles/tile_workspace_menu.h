#pragma once

#include <gtkmm/box.h>
#include <gtkmm/popover.h>

#include <string>

#include "core/app/browser_app_state.h"

namespace quill {

// The tile's menu on its grip (a right click): moves the tile to another workspace or to a new
// one; full workspaces are named so and cannot be chosen. Keeps the tile awake off screen too.
class TileWorkspaceMenu : public Gtk::Popover {
 public:
  // Must go before the grip.
  TileWorkspaceMenu(Gtk::Widget& grip, BrowserAppState& app, std::string tileId);
  ~TileWorkspaceMenu() override;

  void open();

 private:
  void fill();

  Gtk::Widget& grip_;
  BrowserAppState& app_;
  std::string tileId_;
  Gtk::Box items_{Gtk::Orientation::VERTICAL, 2};
};

}  // namespace quill
