#include "ui/modals/history_view.h"

#include <glib/gi18n.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/root.h>

#include <algorithm>

#include "base/utils/text.h"
#include "core/app/fuzzy_match.h"
#include "ui/controls/tooltip.h"

namespace quill {
namespace {

// A page's title or address is cut to what a row can show.
constexpr std::size_t kMaxShownCodePoints = 240;

const Gdk::ModifierType kNewTileModifiers =
    Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::SHIFT_MASK;

bool held(Gdk::ModifierType state, Gdk::ModifierType modifier) {
  return (state & modifier) == modifier;
}

std::string forgottenText(std::size_t count) {
  gchar* text = g_strdup_printf(g_dngettext(GETTEXT_PACKAGE, "Forgot %d address.",
                                            "Forgot %d addresses.", static_cast<gulong>(count)),
                                static_cast<int>(count));
  std::string result = text;
  g_free(text);
  return result;
}

}  // namespace

HistoryView::HistoryView(HistoryBrowser& browser, std::function<void()> done)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8), browser_(browser), done_(std::move(done)) {
  add_css_class("quill-dialog");
  add_css_class("quill-history");
  heading_.set_text(browser_.heading());
  heading_.add_css_class("heading");
  heading_.set_xalign(0);
  append(heading_);
  entry_.set_placeholder_text(_("Find a visited page by its title or address"));
  entry_.set_max_length(static_cast<int>(kMaxMatchedQueryBytes));
  entry_.signal_changed().connect([this] { refill(); });
  entry_.signal_activate().connect([this] { openSelected(false); });
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return handleKey(keyval, state); },
      false);
  add_controller(keys);
  append(entry_);

  list_.set_selection_mode(Gtk::SelectionMode::BROWSE);
  list_.set_activate_on_single_click(true);
  auto clicks = Gtk::GestureClick::create();
  clicks->set_button(0);
  clicks->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  clicks->signal_pressed().connect([this, gesture = clicks.get()](int, double, double) {
    clickWantsNewTile_ =
        gesture->get_current_button() == GDK_BUTTON_MIDDLE ||
        (gesture->get_current_event_state() & kNewTileModifiers) != Gdk::ModifierType{};
  });
  clicks->signal_released().connect([this, gesture = clicks.get()](int, double, double y) {
    // The middle button activates no row of its own.
    if (gesture->get_current_button() != GDK_BUTTON_MIDDLE) return;
    Gtk::ListBoxRow* row = list_.get_row_at_y(static_cast<int>(y));
    if (!row || !row->get_selectable()) return;
    list_.select_row(*row);
    openSelected(true);
  });
  list_.add_controller(clicks);
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    list_.select_row(*row);
    openSelected(std::exchange(clickWantsNewTile_, false));
  });
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(460);
  scroller_.set_child(list_);
  append(scroller_);

  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  status_.add_css_class("quill-muted");
  status_.set_xalign(0);
  status_.set_hexpand(true);
  status_.set_ellipsize(Pango::EllipsizeMode::END);
  footer->append(status_);
  const struct {
    Gtk::Button& button;
    const char* label;
    const char* tooltip;
    Forget what;
  } buttons[] = {
      {forgetVisit_, _("Forget Visit"), _("Remove the chosen page from the history (Delete)"),
       Forget::visit},
      {forgetDay_, _("Forget Day"), _("Remove the chosen day's pages (Shift+Delete)"), Forget::day},
      {forgetSite_, _("Forget Site"),
       _("Remove every visit to the chosen page's site (Control+Delete)"), Forget::site},
  };
  for (const auto& each : buttons) {
    each.button.set_label(each.label);
    setTooltip(each.button, each.tooltip);
    each.button.set_focus_on_click(false);
    each.button.signal_clicked().connect([this, what = each.what] { forgetSelected(what); });
    footer->append(each.button);
  }
  append(*footer);
  refill();
}

Gtk::Button& HistoryView::forgetButton(Forget what) {
  switch (what) {
    case Forget::visit:
      return forgetVisit_;
    case Forget::day:
      return forgetDay_;
    case Forget::site:
      break;
  }
  return forgetSite_;
}

bool HistoryView::handleKey(guint keyval, Gdk::ModifierType state) {
  if (keyval == GDK_KEY_Down || keyval == GDK_KEY_KP_Down) {
    moveSelection(1);
    return true;
  }
  if (keyval == GDK_KEY_Up || keyval == GDK_KEY_KP_Up) {
    moveSelection(-1);
    return true;
  }
  // A focused button takes Enter for itself.
  if ((keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter) &&
      !buttonHasFocus()) {
    openSelected((state & kNewTileModifiers) != Gdk::ModifierType{});
    return true;
  }
  if (keyval != GDK_KEY_Delete && keyval != GDK_KEY_KP_Delete) return false;
  // While there is text after the cursor or a selection, Delete edits the search.
  int start = 0, end = 0;
  const bool textSelected = entry_.get_selection_bounds(start, end);
  if (searchHasFocus() &&
      (textSelected || entry_.get_position() < static_cast<int>(entry_.get_text().length())))
    return false;
  if (held(state, Gdk::ModifierType::CONTROL_MASK))
    forgetSelected(Forget::site);
  else if (held(state, Gdk::ModifierType::SHIFT_MASK))
    forgetSelected(Forget::day);
  else
    forgetSelected(Forget::visit);
  return true;
}

bool HistoryView::searchHasFocus() {
  const Gtk::Root* root = get_root();
  const Gtk::Widget* focus = root ? root->get_focus() : nullptr;
  return focus && (focus == &entry_ || focus->is_ancestor(entry_));
}

bool HistoryView::buttonHasFocus() {
  const Gtk::Root* root = get_root();
  const Gtk::Widget* focus = root ? root->get_focus() : nullptr;
  return focus && (focus == &forgetVisit_ || focus == &forgetDay_ || focus == &forgetSite_);
}

Gtk::Widget* HistoryView::visitRow(const HistoryEntry& entry) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  row->add_css_class("quill-switcher-row");
  auto* time = Gtk::make_managed<Gtk::Label>(HistoryBrowser::timeLabel(entry.lastVisited));
  time->add_css_class("quill-muted");
  time->set_valign(Gtk::Align::START);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
  texts->set_hexpand(true);
  const std::string shownUrl = displayableText(entry.url, kMaxShownCodePoints);
  auto* title = Gtk::make_managed<Gtk::Label>(
      entry.title.empty() ? shownUrl : displayableText(entry.title, kMaxShownCodePoints));
  title->set_halign(Gtk::Align::START);
  title->set_ellipsize(Pango::EllipsizeMode::END);
  auto* url = Gtk::make_managed<Gtk::Label>(shownUrl);
  url->set_halign(Gtk::Align::START);
  url->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  url->add_css_class("quill-muted");
  texts->append(*title);
  // A page without a title shows its address once.
  if (!entry.title.empty()) texts->append(*url);
  row->append(*time);
  row->append(*texts);
  return row;
}

void HistoryView::refill() {
  while (Gtk::Widget* row = list_.get_first_child()) list_.remove(*row);
  rows_.clear();
  listed_ = browser_.listing(std::string(entry_.get_text()));
  std::size_t visits = 0;
  for (const HistoryDay& day : listed_) {
    if (visits == kMaxRows) break;
    auto* label = Gtk::make_managed<Gtk::Label>(browser_.dayLabel(day.date));
    label->set_xalign(0);
    label->add_css_class("heading");
    label->set_margin_start(6);
    label->set_margin_top(4);
    auto* heading = Gtk::make_managed<Gtk::ListBoxRow>();
    heading->set_child(*label);
    heading->set_selectable(false);
    heading->set_activatable(false);
    heading->set_focusable(false);
    list_.append(*heading);
    rows_.push_back({day.date, ""});
    for (const HistoryEntry& entry : day.visits) {
      if (visits == kMaxRows) break;
      list_.append(*visitRow(entry));
      rows_.push_back({day.date, entry.url});
      ++visits;
    }
  }
  if (rows_.empty()) {
    auto* empty = Gtk::make_managed<Gtk::Label>(
        entry_.get_text().empty() ? _("No visits are kept yet.") : _("No visited page matches."));
    empty->add_css_class("quill-muted");
    empty->set_margin(12);
    list_.append(*empty);
    if (Gtk::ListBoxRow* row = list_.get_row_at_index(0)) {
      row->set_selectable(false);
      row->set_activatable(false);
    }
  }
  selectVisitNear(0);
}

void HistoryView::selectVisitNear(std::size_t index) {
  std::optional<std::size_t> chosen;
  for (std::size_t i = index; i < rows_.size() && !chosen; ++i) {
    if (!rows_[i].isHeading()) chosen = i;
  }
  for (std::size_t i = std::min(index, rows_.size()); i-- > 0 && !chosen;) {
    if (!rows_[i].isHeading()) chosen = i;
  }
  if (chosen) {
    if (Gtk::ListBoxRow* row = list_.get_row_at_index(static_cast<int>(*chosen)))
      list_.select_row(*row);
  } else {
    list_.unselect_all();
  }
  for (Forget what : {Forget::visit, Forget::day, Forget::site})
    forgetButton(what).set_sensitive(chosen.has_value());
}

std::optional<std::size_t> HistoryView::selectedRow() const {
  const Gtk::ListBoxRow* selected = list_.get_selected_row();
  if (!selected) return std::nullopt;
  const auto index = static_cast<std::size_t>(selected->get_index());
  if (index >= rows_.size() || rows_[index].isHeading()) return std::nullopt;
  return index;
}

void HistoryView::moveSelection(int step) {
  const std::optional<std::size_t> at = selectedRow();
  if (!at) return;
  // Day headings are passed over.
  for (auto next = static_cast<std::ptrdiff_t>(*at) + step;
       next >= 0 && next < static_cast<std::ptrdiff_t>(rows_.size()); next += step) {
    if (rows_[static_cast<std::size_t>(next)].isHeading()) continue;
    if (Gtk::ListBoxRow* row = list_.get_row_at_index(static_cast<int>(next))) {
      list_.select_row(*row);
      row->grab_focus();
      entry_.grab_focus_without_selecting();
    }
    return;
  }
}

void HistoryView::openSelected(bool inNewTile) {
  const std::optional<std::size_t> at = selectedRow();
  if (!at) return;
  const std::string url = rows_[*at].url;
  HistoryBrowser& browser = browser_;
  const std::function<void()> done = done_;
  // First, so that the keyboard goes to the page, not back to this field. It takes this view
  // off the screen, which destroys it: nothing of it is used after.
  if (done) done();
  if (inNewTile)
    browser.openInNewTile(url);
  else
    browser.openInActiveTile(url);
}

void HistoryView::forgetSelected(Forget what) {
  const std::optional<std::size_t> at = selectedRow();
  if (!at) return;
  const Row row = rows_[*at];
  std::size_t forgotten = 0;
  switch (what) {
    case Forget::visit:
      forgotten = browser_.forgetVisit(row.url);
      break;
    case Forget::day:
      forgotten = browser_.forgetDay(listed_, row.date);
      break;
    case Forget::site:
      forgotten = browser_.forgetSite(row.url);
      break;
  }
  refill();
  selectVisitNear(*at);
  status_.set_text(forgottenText(forgotten));
}

}  // namespace quill
