/*
 * Shows the open pages that match the typed text and takes the user to the chosen one. Each change
 * of the text rebuilds the list from the switcher, and rowTiles_ is filled in step with it, so
 * that a row's index finds its tile. The keyboard focus stays in the search field while Up and
 * Down move the selection. Taking a row first runs the callback that closes the view, then tells
 * the switcher what to show.
 */
#include "ui/modals/page_switcher_view.h"

#include <glib/gi18n.h>
#include <glibmm/markup.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "base/utils/text.h"

namespace quill {

// Walks the ranges from left to right, with `at` as the end of what is already written; a range
// that is empty, reaches past the text or starts before `at` is skipped. For "quill" with the
// ranges 0-2 and 1-3, "qu" is marked, the second range is dropped because 1 < 2, and "ill" follows
// plain. The pieces are escaped one by one, so that an ampersand or angle bracket in a title stays
// text.
std::string markedMarkup(const std::string& text,
                         const std::vector<std::pair<std::size_t, std::size_t>>& marks) {
  std::string markup;
  std::size_t at = 0;
  for (const auto& [begin, end] : marks) {
    if (begin < at || end > text.size() || begin >= end) continue;
    markup += Glib::Markup::escape_text(text.substr(at, begin - at));
    markup += "<b><u>" + Glib::Markup::escape_text(text.substr(begin, end - begin)) + "</u></b>";
    at = end;
  }
  markup += Glib::Markup::escape_text(text.substr(at));
  return markup;
}

PageSwitcherView::PageSwitcherView(PageSwitcher& switcher, std::function<void()> done)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8), switcher_(switcher), done_(std::move(done)) {
  add_css_class("quill-dialog");
  add_css_class("quill-switcher");
  entry_.set_placeholder_text(_("Find an open page by its title or address"));
  entry_.set_max_length(static_cast<int>(kMaxMatchedQueryBytes));
  entry_.signal_changed().connect([this] { refill(); });
  entry_.signal_activate().connect([this] { takeSelected(); });
  auto keys = Gtk::EventControllerKey::create();
  // In the capture phase the arrows get here before the entry's own handling of them; returning
  // true keeps them from going further, and other keys pass through to the typing.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) {
        if (keyval == GDK_KEY_Down || keyval == GDK_KEY_KP_Down) {
          moveSelection(1);
          return true;
        }
        if (keyval == GDK_KEY_Up || keyval == GDK_KEY_KP_Up) {
          moveSelection(-1);
          return true;
        }
        return false;
      },
      false);
  entry_.add_controller(keys);
  append(entry_);
  list_.set_selection_mode(Gtk::SelectionMode::BROWSE);
  list_.set_activate_on_single_click(true);
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    // takeSelected() works on the selection, so the clicked row has to be selected first.
    list_.select_row(*row);
    takeSelected();
  });
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(420);
  scroller_.set_child(list_);
  append(scroller_);
  refill();
}

void PageSwitcherView::refill() {
  while (Gtk::Widget* row = list_.get_first_child()) list_.remove(*row);
  rowTiles_.clear();
  const std::string query = entry_.get_text();
  const std::vector<SwitcherEntry> entries = switcher_.entries(query);
  for (const SwitcherEntry& entry : entries) {
    // The limit counts pages; the new-tile row below comes on top of it, so the list can reach 51
    // rows.
    if (rowTiles_.size() == kMaxRows) break;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    row->add_css_class("quill-switcher-row");
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
    texts->set_hexpand(true);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup(markedMarkup(entry.title, entry.titleMarks));
    title->set_halign(Gtk::Align::START);
    title->set_ellipsize(Pango::EllipsizeMode::END);
    auto* url = Gtk::make_managed<Gtk::Label>();
    url->set_markup(markedMarkup(entry.url, entry.urlMarks));
    url->set_halign(Gtk::Align::START);
    url->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    url->add_css_class("quill-muted");
    texts->append(*title);
    texts->append(*url);
    auto* workspace = Gtk::make_managed<Gtk::Label>(entry.workspaceLabel);
    workspace->add_css_class("quill-muted");
    workspace->set_ellipsize(Pango::EllipsizeMode::END);
    workspace->set_max_width_chars(14);
    row->append(*texts);
    row->append(*workspace);
    list_.append(*row);
    rowTiles_.push_back(entry.tileId);
  }
  // Text of nothing but blanks offers no new tile.
  if (!trimWhitespace(query).empty()) {
    auto* open = Gtk::make_managed<Gtk::Label>(PageSwitcher::newTileLabel(query));
    open->set_halign(Gtk::Align::START);
    open->set_ellipsize(Pango::EllipsizeMode::END);
    open->add_css_class("quill-switcher-row");
    list_.append(*open);
    rowTiles_.push_back("");
  }
  // With the first row chosen, Enter works right after typing. An empty list has no such row and
  // leaves nothing selected.
  if (Gtk::ListBoxRow* first = list_.get_row_at_index(0)) list_.select_row(*first);
}

void PageSwitcherView::moveSelection(int step) {
  Gtk::ListBoxRow* selected = list_.get_selected_row();
  const int count = static_cast<int>(rowTiles_.size());
  // Has to come before the clamp, whose upper bound would be -1 and thus below its lower one.
  if (count == 0) return;
  const int at = selected ? selected->get_index() : 0;
  // The ends hold instead of wrapping: with 3 rows, a step of 1 from row 2 gives 3, which is
  // clamped back to 2.
  if (Gtk::ListBoxRow* next = list_.get_row_at_index(std::clamp(at + step, 0, count - 1))) {
    list_.select_row(*next);
    // Focusing the row scrolls it into view; the focus then goes straight back to the field,
    // without selecting its text, so that further typing adds to the query instead of replacing
    // it.
    next->grab_focus();
    entry_.grab_focus_without_selecting();
  }
}

void PageSwitcherView::takeSelected() {
  Gtk::ListBoxRow* selected = list_.get_selected_row();
  if (!selected) return;
  const auto index = static_cast<std::size_t>(selected->get_index());
  if (index >= rowTiles_.size()) return;
  const std::string tileId = rowTiles_[index];
  const std::string query = entry_.get_text();
  // What is needed after done() is copied to locals, the callback included: run from the member,
  // it would be destroyed in the middle of its own call.
  PageSwitcher& switcher = switcher_;
  const std::function<void()> done = done_;
  // First, so that the keyboard goes to the page, not back to this field. It takes this view
  // off the screen, which destroys it: nothing of it is used after.
  if (done) done();
  if (tileId.empty())
    switcher.openInNewTile(query);
  else
    switcher.show(tileId);
}

}  // namespace quill
