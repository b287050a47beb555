#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/channel/profile_id.h"

typedef struct _GtkWidget GtkWidget;

namespace quill {

struct LoginPrompt {
  std::string title;  // "Log in to HOST" or "Authentication Failed"
  std::string text;   // "Realm: R", "This server requires authentication." or the failure text
  // Who asks: the asking tile's profile and the server's full origin ("https://bank:443"), so
  // that a login shown over one tile cannot pass for another's.
  ProfileId profileId;
  std::string origin;
  // The profile as the user named it, as the rest of the app shows it.
  std::string profileLabel;
  // The asking tile's web view: the question shows above it.
  GtkWidget* page = nullptr;
  // Whether the login can be kept in the keyring, and whether keeping it is the first choice
  // (over HTTPS; a login sent in the clear is not worth keeping by default).
  bool offerRemember = false;
  bool rememberByDefault = false;
};

struct LoginAnswer {
  std::string user;
  std::string password;
  // Kept in the keyring for the next start.
  bool remember = false;
};

// Asks the user for a user name and password. The answer is nothing for Cancel.
class LoginPrompter {
 public:
  using Answer = std::function<void(std::optional<LoginAnswer>)>;
  virtual ~LoginPrompter() = default;
  virtual void prompt(const LoginPrompt& prompt, Answer answer) = 0;
  // Closes an open prompt as if cancelled (its web view went away).
  virtual void cancelOpenPrompt() = 0;
};

}  // namespace quill
