#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/passwordentry.h>

#include <memory>

#include "base/async/event_loop.h"
#include "base/utils/deliberate_answer_gate.h"
#include "host/login_prompter.h"

namespace quill {

// The login question inside the asking tile, above its page: who asks (the profile's label and
// the full origin), the server's text, a user-name field (focused) and a masked password field,
// "Remember" where the keyring can keep the login, "Cancel" (also Escape) and "Log In" (also
// Enter). A page can raise it under the user's click or key, so it takes no answer until it has
// stood still for a moment (see DeliberateAnswerGate). The password stays in the host: it never
// crosses the channel.
class TileLoginPrompter final : public LoginPrompter {
 public:
  explicit TileLoginPrompter(const EventLoop& loop) : loop_(loop) {}
  ~TileLoginPrompter() override;
  TileLoginPrompter(const TileLoginPrompter&) = delete;
  TileLoginPrompter& operator=(const TileLoginPrompter&) = delete;

  void prompt(const LoginPrompt& prompt, Answer answer) override;
  void cancelOpenPrompt() override;
  enum class Choice { logIn, cancel };
  // Ends the open prompt as if the button was chosen.
  void finish(Choice choice);

  // For tests: the open question's parts (nothing while none is open).
  struct Parts {
    Gtk::Box* bar = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* source = nullptr;
    Gtk::Label* text = nullptr;
    Gtk::Entry* user = nullptr;
    Gtk::PasswordEntry* password = nullptr;
    Gtk::CheckButton* remember = nullptr;
    Gtk::Button* logIn = nullptr;
    Gtk::Button* cancel = nullptr;
  };
  const Parts& parts() const { return parts_; }
  // Whether the open question takes answers yet.
  bool settled() const { return gate_.settled(); }

 private:
  bool keyPressed(guint keyval, guint keycode);
  void removeBar();

  const EventLoop& loop_;
  DeliberateAnswerGate gate_{loop_};
  Parts parts_;
  Answer answer_;
  sigc::connection barGone_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
