/*
 * Builds a modal login window and gives the prompt's callback one answer: the typed user name and
 * password, or nothing on cancel. The buttons, Enter, Escape and closing the window lead to
 * finish(), which takes the callback out of answer_, so a second signal finds none and does
 * nothing. The finished window is hidden at once but deleted from an idle callback.
 */
#include "host/gtk_login_prompter.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "base/async/guarded_callback.h"
#include "host/window_dismissal.h"

namespace quill {

GtkLoginPrompter::~GtkLoginPrompter() {
  // The idle callback holds `this`, so it must not outlive the prompter.
  closingIdle_.disconnect();
  answer_ = nullptr;
  if (dialog_) dialog_->hide();
}

void GtkLoginPrompter::prompt(const LoginPrompt& prompt, Answer answer) {
  answer_ = std::move(answer);
  dialog_ = std::make_unique<Gtk::Window>();
  dialog_->set_title(prompt.title);
  dialog_->set_modal(true);
  dialog_->set_resizable(false);
  // The app's sheet styles the app's windows only.
  dialog_->add_css_class("quill");
  if (parent_) dialog_->set_transient_for(*parent_);

  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  box->set_margin(16);
  title_ = Gtk::make_managed<Gtk::Label>(prompt.title);
  title_->add_css_class("title-3");
  title_->set_xalign(0);
  text_ = Gtk::make_managed<Gtk::Label>(prompt.text);
  text_->set_xalign(0);
  text_->set_wrap(true);
  // The origin in full, scheme and port too: "bank" over plain HTTP is not the bank.
  std::string source = prompt.origin;
  if (!prompt.profileLabel.empty())
    source = "Profile " + prompt.profileLabel + (source.empty() ? "" : " \u00b7 " + source);
  source_ = Gtk::make_managed<Gtk::Label>(source);
  source_->set_xalign(0);
  source_->set_wrap(true);
  source_->set_visible(!source.empty());
  user_ = Gtk::make_managed<Gtk::Entry>();
  user_->set_placeholder_text("Username");
  user_->set_size_request(300, -1);
  password_ = Gtk::make_managed<Gtk::PasswordEntry>();
  password_->set_property("placeholder-text", Glib::ustring("Password"));
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  buttons->set_halign(Gtk::Align::END);
  cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
  logIn_ = Gtk::make_managed<Gtk::Button>("Log In");
  logIn_->add_css_class("suggested-action");
  buttons->append(*cancel_);
  buttons->append(*logIn_);
  for (Gtk::Widget* child :
       std::initializer_list<Gtk::Widget*>{title_, source_, text_, user_, password_, buttons})
    box->append(*child);
  dialog_->set_child(*box);
  dialog_->set_default_widget(*logIn_);

  logIn_->signal_clicked().connect([this] { finish(Choice::logIn); });
  cancel_->signal_clicked().connect([this] { finish(Choice::cancel); });
  user_->signal_activate().connect([this] { finish(Choice::logIn); });
  // GtkPasswordEntry has "activate" but gtkmm 4.8 does not wrap it.
  g_signal_connect(password_->gobj(), "activate", G_CALLBACK(+[](GtkPasswordEntry*, gpointer self) {
                     guardCallback("Logging in", [self] {
                       static_cast<GtkLoginPrompter*>(self)->finish(Choice::logIn);
                     });
                   }),
                   this);
  dismissOnCloseOrEscape(*dialog_, [this] { finish(Choice::cancel); });
  // Made anew for each dialog, as it is tied to that window; finish() resets it before the window
  // goes.
  answers_.emplace(loop_, dialog_->gobj(), parent_ ? parent_->gobj() : nullptr);
  dialog_->present();
  user_->grab_focus();
}

void GtkLoginPrompter::finish(Choice choice) {
  if (!answer_) return;
  Answer answer = std::exchange(answer_, nullptr);
  std::optional<LoginAnswer> login;
  if (choice == Choice::logIn) login = LoginAnswer{user_->get_text(), password_->get_text()};
  answers_.reset();
  closing_ = std::move(dialog_);
  closing_->hide();
  // If another dialog finishes before the idle turn, it replaces the first in closing_ and the
  // pending callback deletes it, so one callback is enough.
  if (!closingIdle_.connected()) {
    closingIdle_ = Glib::signal_idle().connect([this] {
      closing_.reset();
      return false;
    });
  }
  // Comes last, because the callback may open the next prompt, which sets dialog_ and answer_
  // again.
  answer(std::move(login));
}

void GtkLoginPrompter::cancelOpenPrompt() {
  // With no prompt open, finish() finds no answer_ and returns.
  finish(Choice::cancel);
}

}  // namespace quill
