#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>
#include <vector>

#include "core/app/page_switcher.h"

namespace quill {

// The switcher's popup: a search field over the list of every open page (the typed letters
// marked, the workspace named), and "Open … in a new tile" for what is typed. Up and Down choose,
// Enter or a click takes the chosen row.
class PageSwitcherView : public Gtk::Box {
 public:
  // The most rows shown: the list is for finding, not for reading through.
  static constexpr std::size_t kMaxRows = 50;

  // `done` runs after a row was taken, before its action.
  PageSwitcherView(PageSwitcher& switcher, std::function<void()> done);

  Gtk::Entry& searchEntry() { return entry_; }
  Gtk::ListBox& list() { return list_; }
  // The rows' tile ids in order; the new-tile row is "".
  const std::vector<std::string>& rowTiles() const { return rowTiles_; }
  void refill();
  void takeSelected();

 private:
  void moveSelection(int step);

  PageSwitcher& switcher_;
  std::function<void()> done_;
  Gtk::Entry entry_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox list_;
  std::vector<std::string> rowTiles_;
};

// Pango markup of the text with the byte ranges in bold.
std::string markedMarkup(const std::string& text,
                         const std::vector<std::pair<std::size_t, std::size_t>>& marks);

}  // namespace quill
