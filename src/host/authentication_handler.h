#pragma once

#include <webkit/webkit.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/utils/gobject_ptr.h"
#include "host/host_log.h"
#include "host/login_prompter.h"

namespace quill {

class BrowserWebViewManager;

// HTTP logins: the login prompt, one remembered credential per server key ("host:port") and
// per profile, "Authentication Failed" on a retry, the cancelled page on Cancel. Other schemes
// continue without credentials; WebKit's own in-page dialog is never shown.
class AuthenticationHandler {
 public:
  AuthenticationHandler(BrowserWebViewManager& manager, LoginPrompter& prompter);
  // Cancels the queued and open challenges and leaves the manager without a handler; the
  // manager must outlive it.
  ~AuthenticationHandler();
  AuthenticationHandler(const AuthenticationHandler&) = delete;
  AuthenticationHandler& operator=(const AuthenticationHandler&) = delete;

  // The "authenticate" signal of a web view; always handles the request.
  bool handle(WebKitWebView* view, WebKitAuthenticationRequest* request);
  // Cancels the view's queued or open challenges.
  void viewDisposed(WebKitWebView* view);
  // No host: every cached credential of every profile. With a host: keys starting with
  // "host:" (and the port's digits when given).
  void clear(const std::optional<std::string>& host, const std::optional<int>& port);

 private:
  struct Challenge {
    WebKitWebView* view;
    GObjectPtr<WebKitAuthenticationRequest> request;
    std::string profileId;
    std::string serverKey;
    std::string host;
    std::string realm;
    bool retry;
  };
  void showNextLater();
  void showNext();
  void answer(std::unique_ptr<Challenge> challenge, std::optional<LoginAnswer> login);

  BrowserWebViewManager& manager_;
  LoginPrompter& prompter_;
  // profile id -> server key -> (user, password)
  std::map<std::string, std::map<std::string, LoginAnswer>> credentialCache_;
  std::deque<std::unique_ptr<Challenge>> waiting_;
  std::unique_ptr<Challenge> open_;
  // The prompt opens on an idle turn; this is that idle source while it is queued.
  guint showSource_ = 0;
  // The prompter may answer after this handler has gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The page shown after a cancelled login; the host name is HTML-escaped.
std::string authenticationCancelledPage(const std::string& host);

}  // namespace quill
