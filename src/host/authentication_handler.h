#pragma once

#include <webkit/webkit.h>

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/channel/profile_id.h"
#include "base/utils/gobject_ptr.h"
#include "host/credential_key.h"
#include "host/host_log.h"
#include "host/login_keyring.h"
#include "host/login_prompter.h"

namespace quill {

// Whether the scheme asks for a user name and password (the ones this handler answers).
bool isPasswordScheme(WebKitAuthenticationScheme scheme);

class BrowserWebViewManager;

// HTTP logins: the login prompt, one remembered credential per profile and per challenge
// (scheme, host, port, realm, authentication scheme), "Authentication Failed" on a retry, the
// cancelled page on Cancel. Other schemes continue without credentials; WebKit's own in-page
// dialog is never shown.
//
// A page cannot flood the user with prompts: each tile has at most one challenge waiting or
// open, and a further one from that tile is cancelled. A challenge from a tile other than the
// active one waits until the user activates that tile, so that a background page cannot take
// the keyboard from the page being typed into. The active tile is the one the page dialogs go
// by (the manager's, named by the app or by the user's press in a web view); before the first
// every tile counts as active, and while the app's own dialog is open none does.
//
// With a keyring, a login the user chose to remember is kept there for the challenge's profile
// and used without asking at the next start; a remembered login the server refuses is asked for
// again, and answering without "Remember" forgets it. Without a working keyring the prompt says
// once that logins cannot be saved, and nothing is kept anywhere else.
class AuthenticationHandler {
 public:
  // The longest realm shown or logged, in characters.
  static constexpr std::size_t kMaxRealmCharacters = 200;

  AuthenticationHandler(BrowserWebViewManager& manager, LoginPrompter& prompter,
                        LoginKeyring* keyring = nullptr);
  // Cancels the queued and open challenges and leaves the manager without a handler; the
  // manager must outlive it.
  ~AuthenticationHandler();
  AuthenticationHandler(const AuthenticationHandler&) = delete;
  AuthenticationHandler& operator=(const AuthenticationHandler&) = delete;

  // The "authenticate" signal of a web view; always handles the request.
  bool handle(WebKitWebView* view, WebKitAuthenticationRequest* request);
  // Cancels the view's queued or open challenges.
  void viewDisposed(WebKitWebView* view);
  // The manager's active tile changed: a challenge waiting for it may be shown.
  void activeTileChanged();
  // A login of the view waits or shows.
  bool hasPendingChallenge(WebKitWebView* view) const;
  // No host: every cached credential of every profile. With a host: the credentials of exactly
  // that host, and of exactly that port when given.
  void clear(const std::optional<std::string>& host, const std::optional<int>& port);
  // Forgets the profiles' remembered logins, in the keyring too.
  void forgetSavedLogins(const std::vector<ProfileId>& profileIds);

 private:
  struct Challenge {
    WebKitWebView* view;
    GObjectPtr<WebKitAuthenticationRequest> request;
    std::string tileId;
    ProfileId profileId;
    CredentialKey key;
    std::string host;
    // Cleaned and cut: it is the page's text.
    std::string realm;
    bool retry;
    // WebKit cancelled the request itself (the load stopped or moved on).
    bool withdrawn = false;
  };
  SavedLogin savedLoginOf(const Challenge& challenge) const;
  bool keepsLogins(ProfileId profileId) const;
  void lookUpSavedLogin(std::unique_ptr<Challenge> challenge);
  void savedLoginFound(Challenge* challenge, LoginKeyring::Result result);
  void enqueue(std::unique_ptr<Challenge> challenge);
  void keep(const Challenge& challenge, const LoginAnswer& login);
  void keyringFailed(const std::string& what, const std::string& reason);
  bool mayShow(const Challenge& challenge) const;
  // The app hears which tiles have a login waiting for the user to go there, so it can say so.
  void reportWaitingTiles();
  void showNextLater();
  void showNext();
  void answer(std::unique_ptr<Challenge> challenge, std::optional<LoginAnswer> login);
  // From here on the request is answered by this handler, not withdrawn by WebKit.
  void settle(Challenge& challenge);
  static void requestCancelled(WebKitAuthenticationRequest* request, gpointer self);

  BrowserWebViewManager& manager_;
  LoginPrompter& prompter_;
  LoginKeyring* keyring_;
  // Why the keyring cannot keep logins, once it has failed.
  std::optional<std::string> keyringUnavailable_;
  bool unavailableShown_ = false;
  // Challenges waiting for the keyring's answer.
  std::vector<std::unique_ptr<Challenge>> lookingUp_;
  std::map<ProfileId, std::map<CredentialKey, LoginAnswer>> credentialCache_;  // per profile
  std::deque<std::unique_ptr<Challenge>> waiting_;
  std::unique_ptr<Challenge> open_;
  std::set<std::string> reportedWaiting_;
  // The prompt opens on an idle turn; this is that idle source while it is queued.
  guint showSource_ = 0;
  // The prompter may answer after this handler has gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The page shown after a cancelled login; the host name is HTML-escaped.
std::string authenticationCancelledPage(const std::string& host);

}  // namespace quill
