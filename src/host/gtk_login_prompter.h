#pragma once

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>

#include "base/async/event_loop.h"
#include "host/login_prompter.h"
#include "host/window_answer_gate.h"

namespace quill {

// The login dialog: a modal window over the main window with the prompt's title, who asks
// (profile and origin) and text, a
// user-name field (focused) and a masked password field, "Log In" (also Enter) and "Cancel"
// (also Escape or closing the window). Its answers wait for a deliberate press (see
// WindowAnswerGate), timed on `loop`.
class GtkLoginPrompter final : public LoginPrompter {
 public:
  GtkLoginPrompter(const EventLoop& loop, Gtk::Window* parent) : loop_(loop), parent_(parent) {}
  ~GtkLoginPrompter() override;
  GtkLoginPrompter(const GtkLoginPrompter&) = delete;
  GtkLoginPrompter& operator=(const GtkLoginPrompter&) = delete;

  // The window the dialog stays over.
  void setParent(Gtk::Window* parent) { parent_ = parent; }
  void prompt(const LoginPrompt& prompt, Answer answer) override;
  void cancelOpenPrompt() override;
  // The button that ends a prompt.
  enum class Choice { logIn, cancel };
  // Ends the open prompt as if the button was chosen.
  void finish(Choice choice);

  // For tests: the open dialog's parts.
  Gtk::Window* dialog() { return dialog_.get(); }
  Gtk::Label* titleLabel() { return title_; }
  Gtk::Label* textLabel() { return text_; }
  Gtk::Label* sourceLabel() { return source_; }
  Gtk::Entry* userEntry() { return user_; }
  Gtk::PasswordEntry* passwordEntry() { return password_; }
  Gtk::Button* logInButton() { return logIn_; }
  Gtk::Button* cancelButton() { return cancel_; }

 private:
  const EventLoop& loop_;
  Gtk::Window* parent_;
  std::unique_ptr<Gtk::Window> dialog_;
  std::optional<WindowAnswerGate> answers_;
  // A finished dialog, deleted on a later turn: its own signal handler may have finished it.
  std::unique_ptr<Gtk::Window> closing_;
  sigc::connection closingIdle_;
  Gtk::Label* title_ = nullptr;
  Gtk::Label* text_ = nullptr;
  Gtk::Label* source_ = nullptr;
  Gtk::Entry* user_ = nullptr;
  Gtk::PasswordEntry* password_ = nullptr;
  Gtk::Button* logIn_ = nullptr;
  Gtk::Button* cancel_ = nullptr;
  Answer answer_;
};

}  // namespace quill
