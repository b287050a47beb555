/*
 * Shows a login question as a bar above the page and passes the outcome to the asker's callback.
 * prompt() builds the bar and stores the callback in answer_, which is set only while a question
 * is open. Buttons, keys, a newer prompt and the loss of the tile lead to finish(), which takes
 * answer_, reads the fields, removes the bar and calls back. Button clicks and Enter count only
 * once gate_ allows them.
 */
#include "host/tile_login_prompter.h"
#include "base/utils/text_with.h"

#include <glib/gi18n.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>

#include <initializer_list>

namespace quill {
namespace {

bool isEnter(guint keyval) {
  return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

std::string sourceLine(const LoginPrompt& prompt) {
  // The origin in full, scheme and port too: "bank" over plain HTTP is not the bank.
  std::string source = prompt.origin;
  // With the label "Work" the English line is "In profile Work", followed by a middle dot and the
  // origin if there is one.
  if (!prompt.profileLabel.empty())
    source = textWith(_("In profile %s"), prompt.profileLabel) +
             (source.empty() ? "" : " \u00b7 " + source);
  return source;
}

}  // namespace

TileLoginPrompter::~TileLoginPrompter() {
  // Expired first, so an idle callback still queued from a destroyed bar does nothing. The open
  // question's callback is dropped without being called.
  alive_.reset();
  answer_ = nullptr;
  removeBar();
}

void TileLoginPrompter::prompt(const LoginPrompt& prompt, Answer answer) {
  // The earlier asker gets its cancellation before answer_ is overwritten; otherwise it would wait
  // for good.
  if (answer_) finish(Choice::cancel);
  GtkWidget* holder = prompt.page ? gtk_widget_get_parent(prompt.page) : nullptr;
  if (!holder || !GTK_IS_BOX(holder)) {
    // A page not shown in a tile has nowhere to ask; its load ends as a cancelled login.
    Glib::signal_idle().connect_once([answer] { answer(std::nullopt); });
    return;
  }
  answer_ = std::move(answer);
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
  bar->add_css_class("quill-tile-prompt");
  bar->add_css_class("quill-tile-login");
  parts_.bar = bar;
  parts_.title = Gtk::make_managed<Gtk::Label>(prompt.title);
  parts_.title->add_css_class("quill-tile-prompt-message");
  parts_.source = Gtk::make_managed<Gtk::Label>(sourceLine(prompt));
  parts_.source->add_css_class("quill-muted");
  parts_.source->add_css_class("caption");
  parts_.text = Gtk::make_managed<Gtk::Label>(prompt.text);
  for (Gtk::Label* label : {parts_.title, parts_.source, parts_.text}) {
    label->set_xalign(0);
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    bar->append(*label);
  }
  // With neither a label nor an origin the line would be an empty gap.
  parts_.source->set_visible(!parts_.source->get_text().empty());

  auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  parts_.user = Gtk::make_managed<Gtk::Entry>();
  parts_.user->set_placeholder_text(_("Username"));
  parts_.user->set_hexpand(true);
  parts_.password = Gtk::make_managed<Gtk::PasswordEntry>();
  parts_.password->set_property("placeholder-text", Glib::ustring(_("Password")));
  parts_.password->set_hexpand(true);
  parts_.remember = Gtk::make_managed<Gtk::CheckButton>(_("Remember"));
  parts_.remember->set_active(prompt.offerRemember && prompt.rememberByDefault);
  parts_.remember->set_visible(prompt.offerRemember);
  parts_.remember->set_tooltip_text(_("Keep this login in the desktop's keyring for this profile"));
  parts_.cancel = Gtk::make_managed<Gtk::Button>(_("Cancel"));
  parts_.logIn = Gtk::make_managed<Gtk::Button>(_("Log In"));
  parts_.logIn->add_css_class("suggested-action");
  for (Gtk::Widget* child : std::initializer_list<Gtk::Widget*>{
           parts_.user, parts_.password, parts_.remember, parts_.cancel, parts_.logIn})
    fields->append(*child);
  bar->append(*fields);

  parts_.logIn->signal_clicked().connect([this] {
    if (gate_.settled()) finish(Choice::logIn);
  });
  parts_.cancel->signal_clicked().connect([this] {
    if (gate_.settled()) finish(Choice::cancel);
  });
  auto keys = Gtk::EventControllerKey::create();
  // In the capture phase the bar sees Enter and Escape before the field with the focus does.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint keycode, Gdk::ModifierType) {
        return keyPressed(keyval, keycode);
      },
      false);
  keys->signal_key_released().connect(
      [this](guint, guint keycode, Gdk::ModifierType) { gate_.keyUp(keycode); });
  bar->add_controller(keys);
  barGone_ = bar->signal_destroy().connect([this] {
    // The widgets are going, so their pointers are cleared; finish() runs on a later turn and must
    // not touch them.
    parts_ = {};
    // Its tile went with it.
    if (answer_) {
      Glib::signal_idle().connect_once([this, alive = std::weak_ptr(alive_)] {
        if (!alive.expired()) finish(Choice::cancel);
      });
    }
  });

  // A null sibling puts the bar first in the box, above the page.
  gtk_box_insert_child_after(GTK_BOX(holder), GTK_WIDGET(bar->gobj()), nullptr);
  gate_.restart();
  parts_.user->grab_focus();
}

bool TileLoginPrompter::keyPressed(guint keyval, guint keycode) {
  gate_.keyDown(keycode);
  if (keyval == GDK_KEY_Escape) {
    finish(Choice::cancel);
    return true;
  }
  if (!isEnter(keyval)) return false;
  // An Enter held or repeated from the page, or pressed before the question settled, is not an
  // answer to it.
  if (gate_.mayAnswerWithKey(keycode)) finish(Choice::logIn);
  // Consumed even when the gate refuses it, so the focused field does not act on it.
  return true;
}

void TileLoginPrompter::finish(Choice choice) {
  if (!answer_) return;
  // Taken out first: a second call made during the steps below finds no open question.
  Answer answer = std::exchange(answer_, nullptr);
  std::optional<LoginAnswer> login;
  if (choice == Choice::logIn && parts_.user) {
    login = LoginAnswer{parts_.user->get_text(), parts_.password->get_text(),
                        parts_.remember->get_visible() && parts_.remember->get_active()};
  }
  // After the fields were read, since this drops them, and before the callback, which may open a
  // new prompt whose bar must stay.
  removeBar();
  answer(std::move(login));
}

void TileLoginPrompter::removeBar() {
  // Without this, a bar destroyed by its removal would look like a lost tile.
  barGone_.disconnect();
  Gtk::Box* bar = std::exchange(parts_.bar, nullptr);
  parts_ = {};
  if (!bar) return;
  // Asked before the removal, which takes the focus away.
  const bool hadFocus = gtk_widget_get_focus_child(GTK_WIDGET(bar->gobj())) != nullptr;
  GtkWidget* holder = gtk_widget_get_parent(GTK_WIDGET(bar->gobj()));
  if (!holder) return;
  // The keyboard goes back to the page, not on to the next tile.
  if (hadFocus) {
    if (GtkWidget* page = gtk_widget_get_next_sibling(GTK_WIDGET(bar->gobj())))
      gtk_widget_grab_focus(page);
  }
  gtk_box_remove(GTK_BOX(holder), GTK_WIDGET(bar->gobj()));
}

void TileLoginPrompter::cancelOpenPrompt() {
  finish(Choice::cancel);
}

}  // namespace quill
