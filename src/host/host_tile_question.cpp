/*
 * Puts a bar with a message and buttons into the box that holds a page, and runs the chosen answer
 * once the bar is gone. Clicks and Escape both go through answer(), which drops them until the
 * gate has settled. GTK owns the widgets, so the pointers kept here are reset both when clear()
 * removes the bar and when the bar is destroyed along with its tile.
 */
#include "host/host_tile_question.h"

#include <gtkmm/eventcontrollerkey.h>

#include "views/button_press_keys.h"

namespace quill {

HostTileQuestion::~HostTileQuestion() {
  dismiss_ = nullptr;
  clear();
}

bool HostTileQuestion::ask(GtkWidget* page, const std::string& message, const std::string& detail,
                           std::vector<Action> actions, std::function<void()> dismiss) {
  clear();
  GtkWidget* holder = page ? gtk_widget_get_parent(page) : nullptr;
  // The bar becomes a sibling of the page, so the page's parent must be a GtkBox. An earlier
  // question is already cleared when this fails.
  if (!holder || !GTK_IS_BOX(holder)) return false;
  dismiss_ = std::move(dismiss);
  bar_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  bar_->add_css_class("quill-tile-prompt");
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  texts->set_hexpand(true);
  message_ = Gtk::make_managed<Gtk::Label>(message);
  message_->add_css_class("quill-tile-prompt-message");
  detail_ = Gtk::make_managed<Gtk::Label>(detail);
  detail_->add_css_class("quill-muted");
  detail_->add_css_class("caption");
  for (Gtk::Label* label : {message_, detail_}) {
    label->set_xalign(0);
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    texts->append(*label);
  }
  bar_->append(*texts);
  for (Action& action : actions) {
    auto* button = Gtk::make_managed<Gtk::Button>(action.label);
    button->set_valign(Gtk::Align::CENTER);
    if (action.suggested) button->add_css_class("suggested-action");
    button->signal_clicked().connect([this, run = std::move(action.run)] { answer(run); });
    buttons_.push_back(button);
    bar_->append(*button);
  }
  auto keys = Gtk::EventControllerKey::create();
  // In the capture phase the bar sees a key before its focused button does, so returning true
  // keeps the press from that button.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint keycode, Gdk::ModifierType) {
        gate_.keyDown(keycode);
        // Escape is consumed even when the gate refuses the answer.
        if (keyval == GDK_KEY_Escape && dismiss_) {
          answer(dismiss_);
          return true;
        }
        // A key held or repeated from the page is no answer.
        return pressesButton(keyval) && !gate_.mayAnswerWithKey(keycode);
      },
      false);
  keys->signal_key_released().connect(
      [this](guint, guint keycode, Gdk::ModifierType) { gate_.keyUp(keycode); });
  bar_->add_controller(keys);
  // The tile can go first, and its bar with it (the window closing).
  barGone_ = bar_->signal_destroy().connect([this] {
    bar_ = nullptr;
    message_ = nullptr;
    detail_ = nullptr;
    buttons_.clear();
  });
  // With no sibling given, the bar becomes the box's first child, above the page.
  gtk_box_insert_child_after(GTK_BOX(holder), GTK_WIDGET(bar_->gobj()), nullptr);
  gate_.restart();
  return true;
}

void HostTileQuestion::answer(const std::function<void()>& run) {
  // A press that comes too early is dropped and the bar stays, so the user can press again.
  if (!gate_.settled() || !run) return;
  // A copy: the bar, and the button whose signal holds `run`, go before the answer runs.
  auto copy = run;
  clear();
  copy();
}

void HostTileQuestion::clear() {
  // Disconnected first: the fields are reset here, and the destroy handler must not touch them
  // later, when a new bar may be in place.
  barGone_.disconnect();
  Gtk::Box* bar = std::exchange(bar_, nullptr);
  message_ = nullptr;
  detail_ = nullptr;
  buttons_.clear();
  if (!bar) return;
  GtkWidget* holder = gtk_widget_get_parent(GTK_WIDGET(bar->gobj()));
  if (!holder) return;
  // Focus inside the bar passes to the widget below it. This has to happen before the removal,
  // while the bar still has a next sibling.
  if (gtk_widget_get_focus_child(GTK_WIDGET(bar->gobj()))) {
    if (GtkWidget* page = gtk_widget_get_next_sibling(GTK_WIDGET(bar->gobj())))
      gtk_widget_grab_focus(page);
  }
  gtk_box_remove(GTK_BOX(holder), GTK_WIDGET(bar->gobj()));
}

// Matches the whole label; of two equal labels the first action's button is returned.
Gtk::Button* HostTileQuestion::button(const std::string& label) const {
  for (Gtk::Button* button : buttons_) {
    if (std::string(button->get_label()) == label) return button;
  }
  return nullptr;
}

}  // namespace quill
