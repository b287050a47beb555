/*
 * Builds a popover on a tile's grip for moving the tile between workspaces. Its entries are thrown
 * away and made anew at each opening, so the workspace names, the full marks and the enabled
 * states come from the app at that moment. A secondary click on the grip runs open, which fills
 * the box and then shows it; a workspace entry closes the popover and hands the move to the app's
 * workspaces.
 */
#include "ui/tiles/tile_workspace_menu.h"

#include "ui/tiles/keep_awake_toggle.h"

#include <glib/gi18n.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>

namespace quill {

TileWorkspaceMenu::TileWorkspaceMenu(Gtk::Widget& grip, BrowserAppState& app, std::string tileId)
    : grip_(grip), app_(app), tileId_(std::move(tileId)) {
  // The popover is hung on the grip by hand rather than put in a container, so the destructor has
  // to undo it while the grip still exists.
  set_parent(grip_);
  items_.set_margin(4);
  set_child(items_);
  auto clicks = Gtk::GestureClick::create();
  clicks->set_button(GDK_BUTTON_SECONDARY);
  clicks->signal_pressed().connect([this](int, double, double) { open(); });
  grip_.add_controller(clicks);
}

TileWorkspaceMenu::~TileWorkspaceMenu() {
  unparent();
}

void TileWorkspaceMenu::fill() {
  while (Gtk::Widget* child = items_.get_first_child()) items_.remove(*child);
  auto* title = Gtk::make_managed<Gtk::Label>(_("Move tile to workspace"));
  title->add_css_class("quill-muted");
  title->set_halign(Gtk::Align::START);
  items_.append(*title);
  const TileManager& tiles = app_.tileManager();
  const auto here = tiles.workspaceIndexOf(tileId_);
  const auto& workspaces = tiles.workspaces();
  for (std::size_t i = 0; i < workspaces.size(); ++i) {
    // The limit is the same for each workspace, so a full one is told by its tile count alone.
    const bool full = static_cast<std::int64_t>(workspaces[i].tiles.size()) >= tiles.maxTiles();
    std::string label = workspaceLabel(workspaces[i], i);
    // The first nine get their position as a prefix: index 0 reads "1  " and then its label.
    if (i < 9) label = std::to_string(i + 1) + "  " + label;
    // The tile's own workspace is not marked full, though its button is disabled all the same.
    if (full && here != i) label += std::string(" ") + _("(full)");
    auto* item = Gtk::make_managed<Gtk::Button>(label);
    item->set_has_frame(false);
    item->set_sensitive(here != i && !full);
    // The index is the position at filling time, which is why the entries must not outlive a
    // change of the list unrefreshed.
    item->signal_clicked().connect([this, i] {
      popdown();
      app_.workspaces().moveTile(tileId_, i);
    });
    items_.append(*item);
  }
  auto* fresh = Gtk::make_managed<Gtk::Button>(_("New workspace"));
  fresh->set_has_frame(false);
  fresh->set_sensitive(app_.workspaces().canAddWorkspace());
  fresh->signal_clicked().connect([this] {
    popdown();
    app_.workspaces().moveTileToNewWorkspace(tileId_);
  });
  items_.append(*fresh);
  items_.append(*Gtk::make_managed<KeepAwakeToggle>(app_.tileSleeper(), tileId_));
}

void TileWorkspaceMenu::open() {
  fill();
  popup();
}

}  // namespace quill
