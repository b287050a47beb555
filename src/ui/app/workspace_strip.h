#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/app/browser_app_state.h"
#include "ui/app/kept_workspaces_section.h"

namespace quill {

// The top bar's workspaces: one tab each (the shown one marked) with its colour, its name or
// number, its tile count and a badge when one of its tiles notified; "+" adds one. A click
// shows it, a double click renames it, a right click opens its menu (name, colour, default
// profile, close); a tile's grip dropped on it moves the tile there.
class WorkspaceStrip : public Gtk::Box {
 public:
  explicit WorkspaceStrip(BrowserAppState& app);
  ~WorkspaceStrip() override;

  // Brings the tabs up to date with the workspaces.
  void sync();
  // For tests and the keyboard: the workspace's tab, and its menu.
  Gtk::Button* tab(std::size_t index);
  Gtk::Button& addButton() { return add_; }
  void openMenu(std::size_t index, bool renaming);
  Gtk::Popover& menu() { return menu_; }
  KeptWorkspacesSection& keptWorkspaces() { return *kept_; }
  Gtk::Entry& nameEntry() { return nameEntry_; }
  Gtk::ScrolledWindow& tabScroller() { return tabScroller_; }

 private:
  struct Tab {
    Gtk::Button* button;
    Gtk::Label* dot;
    Gtk::Label* name;
    Gtk::Label* count;
    Gtk::Label* badge;
    Gtk::Image* sound;
  };
  Tab makeTab(std::size_t index);
  void fillTab(Tab& tab, std::size_t index);
  void buildMenu();
  void applyName();
  void setColor(const std::string& color);
  void setProfile(std::optional<std::int64_t> profileId);
  void fillProfiles();
  void scrollToShownTab();
  void markProfile(std::optional<std::int64_t> profileId);

  BrowserAppState& app_;
  Gtk::Box tabs_{Gtk::Orientation::HORIZONTAL, 2};
  // Many workspaces in a small window scroll instead of widening it.
  Gtk::ScrolledWindow tabScroller_;
  Gtk::Button add_;
  std::vector<Tab> tabList_;
  Gtk::Popover menu_;
  Gtk::Entry nameEntry_;
  Gtk::Box profiles_{Gtk::Orientation::HORIZONTAL, 4};
  std::vector<std::pair<Gtk::ToggleButton*, std::optional<std::int64_t>>> profileChoices_;
  std::size_t menuIndex_ = 0;
  KeptWorkspacesSection* kept_ = nullptr;
  // The tab last scrolled into view.
  std::size_t scrolledTo_ = 0;
  guint scrollTick_ = 0;
};

}  // namespace quill
