#pragma once

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/channel/profile_id.h"
#include "base/utils/gobject_ptr.h"

namespace quill {

// What a saved login is for. The password is never part of it: it stays in the keyring until a
// login is filled or answered with it.
struct SavedLogin {
  // "form" for a page's login form, "http" for a server's login question.
  static constexpr const char* kForm = "form";
  static constexpr const char* kHttp = "http";

  ProfileId profileId;
  std::string kind;
  // "https://bank:443": scheme, host and port.
  std::string origin;
  std::string user;
  // For HTTP logins: the server's realm and authentication scheme.
  std::string realm;
  std::string authScheme;

  bool operator==(const SavedLogin&) const = default;
};

// Which saved logins of one profile an operation touches: every field given must be equal.
struct SavedLoginQuery {
  ProfileId profileId;
  std::optional<std::string> kind;
  std::optional<std::string> origin;
  std::optional<std::string> user;
  std::optional<std::string> realm;
  std::optional<std::string> authScheme;

  static SavedLoginQuery ofProfile(ProfileId profileId);
  static SavedLoginQuery exactly(const SavedLogin& login);
};

// The profiles' saved logins in the desktop's keyring (the Secret Service), and nowhere else.
// Every item carries its profile, so a query never reaches another profile's items. Every
// operation is asynchronous; its answer comes on a later turn of the main loop, never after
// this object has gone.
class LoginKeyring {
 public:
  struct Found {
    SavedLogin login;
    // Empty unless the passwords were asked for.
    std::string password;
  };
  struct Result {
    std::vector<Found> logins;
    // Why the keyring could not answer (no Secret Service, refused, locked); nothing on success.
    std::optional<std::string> error;
  };
  using Done = std::function<void(Result)>;

  // The session bus's Secret Service, reached at the first operation.
  LoginKeyring() = default;
  ~LoginKeyring();
  LoginKeyring(const LoginKeyring&) = delete;
  LoginKeyring& operator=(const LoginKeyring&) = delete;

  // Saves the login, replacing the password of an equal one.
  void store(const SavedLogin& login, const std::string& password, Done done);
  void find(const SavedLoginQuery& query, bool withPasswords, Done done);
  // Removes every item the query matches.
  void remove(const SavedLoginQuery& query, Done done);

  static const SecretSchema* schema();

 private:
  struct Operation;
  struct ServiceOpening;
  void withService(std::function<void(SecretService*, std::optional<std::string>)> use);
  static void serviceOpened(GObject* source, GAsyncResult* result, gpointer data);

  GObjectPtr<SecretService> service_;
  std::optional<std::string> serviceError_;
  bool opening_ = false;
  std::vector<std::function<void(SecretService*, std::optional<std::string>)>> waitingForService_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
