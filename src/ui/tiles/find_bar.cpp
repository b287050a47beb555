/*
 * Turns typing, keys and buttons into calls to actions_, and draws the state of a FindBarModel.
 * The bar does no searching itself: a query or step goes out through the callbacks, and the result
 * comes back when show() is called with the model. Each callback may be empty and is checked
 * before use. Focus is taken later, from an idle callback kept in pendingFocus_.
 */
#include "ui/tiles/find_bar.h"
#include "ui/controls/icon_button.h"

#include <glib/gi18n.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>

#include "ui/controls/tooltip.h"

namespace quill {
namespace {

void flatButton(Gtk::Button& button, const char* icon, const std::string& tooltip) {
  makeIconButton(button, icon, tooltip);
  button.set_valign(Gtk::Align::CENTER);
}

}  // namespace

FindBar::FindBar(Actions actions)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 4), actions_(std::move(actions)) {
  add_css_class("quill-find-bar");
  set_margin_start(4);
  set_margin_end(4);
  set_margin_bottom(4);
  // GTK 4.8 has the property but no setter for it yet.
  entry_.set_property("placeholder-text", Glib::ustring(_("Find in page")));
  entry_.set_hexpand(true);
  entry_.set_max_width_chars(32);
  status_.add_css_class("quill-muted");
  status_.add_css_class("caption");
  status_.add_css_class("numeric");
  flatButton(previous_, "go-up-symbolic", _("Previous match (Shift+F3)"));
  flatButton(next_, "go-down-symbolic", _("Next match (F3)"));
  flatButton(close_, "window-close-symbolic", _("Close find bar (Esc)"));
  append(entry_);
  append(status_);
  append(previous_);
  append(next_);
  append(close_);

  entry_.signal_search_changed().connect([this] {
    if (!showing_ && actions_.queryChanged) actions_.queryChanged(std::string(entry_.get_text()));
  });
  // The query is sent at once on Enter: the field's own pause before a search must not make
  // the first Enter step past the first match.
  entry_.signal_activate().connect([this] {
    if (actions_.queryChanged) actions_.queryChanged(std::string(entry_.get_text()));
    if (actions_.step) actions_.step(FindDirection::next);
  });
  entry_.signal_next_match().connect([this] {
    if (actions_.step) actions_.step(FindDirection::next);
  });
  entry_.signal_previous_match().connect([this] {
    if (actions_.step) actions_.step(FindDirection::previous);
  });
  // The search entry emits this on Escape.
  entry_.signal_stop_search().connect([this] {
    if (actions_.close) actions_.close();
  });
  auto keys = Gtk::EventControllerKey::create();
  // The capture phase sees the key before the entry does. Otherwise Shift+Enter could activate the
  // entry and step forward instead of back.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) {
        const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
        // Plain Enter is passed on and reaches the activate handler above; returning true below
        // ends the handling of Shift+Enter here.
        if (!shift || (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter)) return false;
        if (actions_.step) actions_.step(FindDirection::previous);
        return true;
      },
      false);
  entry_.add_controller(keys);
  previous_.signal_clicked().connect([this] {
    if (actions_.step) actions_.step(FindDirection::previous);
  });
  next_.signal_clicked().connect([this] {
    if (actions_.step) actions_.step(FindDirection::next);
  });
  close_.signal_clicked().connect([this] {
    if (actions_.close) actions_.close();
  });
}

FindBar::~FindBar() {
  // The idle callback uses this bar through a raw pointer, so it must not outlive it.
  pendingFocus_.disconnect();
}

void FindBar::show(const std::shared_ptr<FindBarModel>& shown) {
  FindBarModel& model = *shown;
  set_visible(model.isOpen());
  if (!model.isOpen()) {
    // A bar closed before its idle callback ran no longer wants the focus.
    pendingFocus_.disconnect();
    return;
  }
  if (std::string(entry_.get_text()) != model.query()) {
    showing_ = true;
    entry_.set_text(model.query());
    showing_ = false;
  }
  status_.set_text(model.statusText());
  // A count not yet known is treated as zero here, so both buttons wait for a result. With 17
  // matches they are enabled and there is no error style; with a known count of 0 and a query they
  // are disabled and the entry is marked; with an unknown count they are disabled but the entry is
  // not marked.
  const bool matches = model.matchCount().value_or(0) > 0;
  previous_.set_sensitive(matches);
  next_.set_sensitive(matches);
  if (model.query().empty() || !model.matchCount() || matches)
    entry_.remove_css_class("error");
  else
    entry_.add_css_class("error");
  if (model.wantsFocus()) takeFocus(shown);
}

void FindBar::takeFocus(const std::shared_ptr<FindBarModel>& model) {
  // The bar has only just been shown: it takes the focus once it has been laid out. Not shown
  // by then (a tile without a place), it tries again at its next update.
  if (pendingFocus_.connected()) return;
  // The model is captured by shared pointer, so it lives until the callback has run even if the
  // tile drops it. Returning false makes the callback run once, after which a later show() can
  // schedule another.
  pendingFocus_ = Glib::signal_idle().connect([this, model] {
    if (!get_mapped() || !model->isOpen()) return false;
    entry_.grab_focus();
    entry_.select_region(0, -1);
    // Reported only after the focus was really taken; on the early return above the model's
    // request stays open.
    model->focusTaken();
    return false;
  });
}

}  // namespace quill
