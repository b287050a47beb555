#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/app/history_browser.h"

namespace quill {

// The history view: a search field over the visits grouped by day, latest first. Up and Down
// choose, Enter or a click opens in the active tile, with Control or Shift (or the middle
// button) in a new tile; Delete forgets the visit, Shift+Delete its day, Control+Delete its site.
class HistoryView : public Gtk::Box {
 public:
  // The most visits shown: the search finds the rest.
  static constexpr std::size_t kMaxRows = 200;
  enum class Forget { visit, day, site };
  // One row of the list: a day's heading (no address) or a visit of that day.
  struct Row {
    std::string date;
    std::string url;
    bool isHeading() const { return url.empty(); }
  };

  // `done` runs after a visit was opened, before it opens.
  HistoryView(HistoryBrowser& browser, std::function<void()> done);

  Gtk::Entry& searchEntry() { return entry_; }
  Gtk::ListBox& list() { return list_; }
  Gtk::Label& heading() { return heading_; }
  Gtk::Label& status() { return status_; }
  Gtk::Button& forgetButton(Forget what);
  const std::vector<Row>& rows() const { return rows_; }
  // The chosen visit's row; nothing while none is.
  std::optional<std::size_t> selectedRow() const;
  void refill();
  void openSelected(bool inNewTile);
  void forgetSelected(Forget what);
  void moveSelection(int step);

 private:
  bool handleKey(guint keyval, Gdk::ModifierType state);
  bool searchHasFocus();
  bool buttonHasFocus();
  Gtk::Widget* visitRow(const HistoryEntry& entry);
  void selectVisitNear(std::size_t index);

  HistoryBrowser& browser_;
  std::function<void()> done_;
  Gtk::Label heading_;
  Gtk::Entry entry_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox list_;
  Gtk::Label status_;
  Gtk::Button forgetVisit_, forgetDay_, forgetSite_;
  std::vector<Row> rows_;
  std::vector<HistoryDay> listed_;
  // A click with Control or Shift held, or with the middle button, opens in a new tile.
  bool clickWantsNewTile_ = false;
};

}  // namespace quill
