/*
 * Answers WebKit's authentication requests from the first source that has a login: the profile's
 * cache in memory, the keyring, then a prompt. A challenge that cannot be answered at once moves
 * through lookingUp_, waiting_ and open_, skipping the lookup on a retry or when the profile keeps
 * no logins. While it is held there, WebKit's "cancelled" signal is connected; settle()
 * disconnects it and must come before this handler answers or cancels the request. Callbacks given
 * to the keyring and the prompter carry a weak_ptr to alive_ and do nothing once the handler is
 * gone.
 */
#include "host/authentication_handler.h"

#include <glib/gi18n.h>
#include <algorithm>

#include "base/async/guarded_callback.h"
#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "host/browser_webview_manager.h"

namespace quill {
namespace {

// The name is more than log text: handle() passes it to CredentialKey::of(), and savedLoginOf()
// hands the key's authScheme to the keyring. Changing the text of the default, Basic or Digest
// scheme could leave saved logins unmatched.
const char* schemeName(WebKitAuthenticationScheme scheme) {
  switch (scheme) {
    case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
      return "default";
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
      return "HTTP Basic";
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
      return "HTTP Digest";
    case WEBKIT_AUTHENTICATION_SCHEME_HTML_FORM:
      return "HTML form";
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
      return "NTLM";
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE:
      return "Negotiate";
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
      return "client certificate";
    case WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED:
      return "server trust";
    default:
      return "unknown";
  }
}

void authenticateWith(WebKitAuthenticationRequest* request, const LoginAnswer& login) {
  // WebKit is asked for no persistent copy, as the cache and the keyring decide how long a login
  // is kept. The authenticate call does not take ownership, so the credential is freed here.
  WebKitCredential* credential = webkit_credential_new(login.user.c_str(), login.password.c_str(),
                                                       WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
  webkit_authentication_request_authenticate(request, credential);
  webkit_credential_free(credential);
}

}  // namespace

bool isPasswordScheme(WebKitAuthenticationScheme scheme) {
  return scheme == WEBKIT_AUTHENTICATION_SCHEME_DEFAULT ||
         scheme == WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC ||
         scheme == WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST;
}

std::string authenticationCancelledPage(const std::string& host) {
  gchar* escaped = g_markup_escape_text(host.c_str(), static_cast<gssize>(host.size()));
  std::string page =
      "<!DOCTYPE html>\n<html>\n<head>\n  <meta charset=\"utf-8\">\n  <style>\n"
      "    body { font-family: -apple-system, system-ui, sans-serif; padding: 40px; background: "
      "#1a1a1a; color: #ccc; }\n    h1 { color: #ff6b6b; }\n    p { color: #888; }\n  </style>\n"
      "</head>\n<body>\n  <h1>";
  page += _("Authentication Cancelled");
  page += "</h1>\n  <p>";
  page += textWith(_("You cancelled the authentication request for <strong>%s</strong>."), escaped);
  page += "</p>\n  <p>";
  page += _("Press the reload button to try again.");
  page += "</p>\n</body>\n</html>";
  g_free(escaped);
  return page;
}

AuthenticationHandler::AuthenticationHandler(BrowserWebViewManager& manager,
                                             LoginPrompter& prompter, LoginKeyring* keyring)
    : manager_(manager), prompter_(prompter), keyring_(keyring) {}

// alive_ goes first, so that a keyring or prompter callback set off by the steps below finds it
// expired and touches nothing. The idle source goes next, since it holds a bare pointer to this
// handler.
AuthenticationHandler::~AuthenticationHandler() {
  alive_.reset();
  if (showSource_) g_source_remove(showSource_);
  if (manager_.authenticationHandler() == this) manager_.setAuthenticationHandler(nullptr);
  // Unanswered, their loads would wait until they time out.
  for (auto& challenge : lookingUp_) {
    // Already settled and its request cancelled when it was marked; it only waited for the
    // keyring's answer.
    if (challenge->withdrawn) continue;
    settle(*challenge);
    webkit_authentication_request_cancel(challenge->request.get());
  }
  for (auto& challenge : waiting_) {
    settle(*challenge);
    webkit_authentication_request_cancel(challenge->request.get());
  }
  if (open_) {
    settle(*open_);
    webkit_authentication_request_cancel(open_->request.get());
    open_.reset();
    prompter_.cancelOpenPrompt();
  }
}

// The order of the tests matters: scheme, cache, pending challenge, keyring, queue. The cache
// comes before the pending check, so a known login still serves a page whose tile already has a
// prompt open.
bool AuthenticationHandler::handle(WebKitWebView* view, WebKitAuthenticationRequest* request) {
  const WebKitAuthenticationScheme scheme = webkit_authentication_request_get_scheme(request);
  const std::string host = webkit_authentication_request_get_host(request);
  const int port = webkit_authentication_request_get_port(request);
  const char* rawRealm = webkit_authentication_request_get_realm(request);
  const std::string realm = displayableText(rawRealm ? rawRealm : "", kMaxRealmCharacters);
  const bool retry = webkit_authentication_request_is_retry(request);
  std::string protocol = "(none)";
  if (WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request)) {
    if (const char* name = webkit_security_origin_get_protocol(origin)) protocol = name;
    webkit_security_origin_unref(origin);
  }
  manager_.log().write(
      "Auth challenge: method=%s, host=%s, port=%d, protocol=%s, realm=%s, failureCount=%d",
      schemeName(scheme), host.c_str(), port, protocol.c_str(),
      realm.empty() ? "(none)" : realm.c_str(), retry ? 1 : 0);

  if (!isPasswordScheme(scheme)) {
    // Continue without credentials; returning FALSE would show WebKit's in-page dialog.
    webkit_authentication_request_authenticate(request, nullptr);
    return true;
  }
  // The challenge holds its own reference to the request, as the answer may come long after the
  // signal has returned. Tile and profile are copied now, so later steps need not find the view
  // still managed.
  auto challenge = std::make_unique<Challenge>(Challenge{
      view,
      GObjectPtr<WebKitAuthenticationRequest>(WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request))),
      manager_.tileIdOf(view), manager_.profileIdOf(view),
      // The raw realm: two realms that differ only in what is not shown are still two.
      CredentialKey::of(protocol, host, port, rawRealm ? rawRealm : "", schemeName(scheme)), host,
      realm, retry});
  auto& cache = credentialCache_[challenge->profileId];
  // A first request takes the cached login without asking. A retry means the server refused what
  // was sent, so the entry is erased below; left in place, it would be offered to the next request
  // with the same key.
  if (!retry) {
    if (auto cached = cache.find(challenge->key); cached != cache.end()) {
      manager_.log().write("Auth: Using cached credential for %s", challenge->key.origin().c_str());
      authenticateWith(request, cached->second);
      return true;
    }
  } else {
    cache.erase(challenge->key);
  }
  if (hasPendingChallenge(view)) {
    manager_.log().write(
        "Auth: Cancelled a further challenge from tile %s while one is pending: %s realm=%s",
        challenge->tileId.c_str(), challenge->key.origin().c_str(),
        realm.empty() ? "(none)" : realm.c_str());
    webkit_authentication_request_cancel(request);
    return true;
  }
  // Connected only now, when the challenge is about to enter lookingUp_ or waiting_, where
  // requestCancelled() can find it.
  g_signal_connect(request, "cancelled", G_CALLBACK(&AuthenticationHandler::requestCancelled),
                   this);
  // A retry skips the keyring: the login saved there may be the very one just refused, and using
  // it again could repeat the refusal without the user being asked.
  if (!retry && keepsLogins(challenge->profileId)) {
    lookUpSavedLogin(std::move(challenge));
    return true;
  }
  enqueue(std::move(challenge));
  return true;
}

// A private profile keeps nothing: it neither offers nor remembers a saved login.
bool AuthenticationHandler::keepsLogins(ProfileId profileId) const {
  // After one call of keyringFailed() this stays false for the rest of the handler's life, as
  // keyringUnavailable_ is not cleared again.
  return keyring_ && !keyringUnavailable_ && !manager_.sessions().isPrivate(profileId);
}

SavedLogin AuthenticationHandler::savedLoginOf(const Challenge& challenge) const {
  return SavedLogin{challenge.profileId, SavedLogin::kHttp,       challenge.key.origin(), "",
                    challenge.key.realm, challenge.key.authScheme};
}

void AuthenticationHandler::lookUpSavedLogin(std::unique_ptr<Challenge> challenge) {
  SavedLoginQuery query = SavedLoginQuery::exactly(savedLoginOf(*challenge));
  // Without a user in the query, a login saved under another name matches too; the name is what
  // the lookup has to find out.
  query.user.reset();
  Challenge* looking = challenge.get();
  // Stored before the find, so that an answer meets its entry however early it comes. The raw
  // pointer is only compared with the stored ones; since the entry stays until savedLoginFound()
  // takes it, no other challenge can get its address meanwhile.
  lookingUp_.push_back(std::move(challenge));
  keyring_->find(query, true,
                 [this, looking, alive = std::weak_ptr(alive_)](LoginKeyring::Result result) {
                   if (!alive.expired()) savedLoginFound(looking, std::move(result));
                 });
}

void AuthenticationHandler::savedLoginFound(Challenge* looking, LoginKeyring::Result result) {
  auto it = std::find_if(lookingUp_.begin(), lookingUp_.end(),
                         [looking](const auto& c) { return c.get() == looking; });
  if (it == lookingUp_.end()) return;
  // Taken out before hasPendingChallenge() is asked below, which would otherwise count this very
  // challenge and have it cancelled.
  std::unique_ptr<Challenge> challenge = std::move(*it);
  lookingUp_.erase(it);
  // A failed lookup that brought no login still leads to the prompt, but without the offer to
  // remember, because keepsLogins() is now false.
  if (result.error) keyringFailed("Looking up a saved login", *result.error);
  if (challenge->withdrawn) return;
  if (!result.logins.empty()) {
    settle(*challenge);
    // Only the first match is used. Caching it lets handle() answer later first requests with the
    // same key without the keyring.
    const LoginAnswer login{result.logins.front().login.user, result.logins.front().password, true};
    credentialCache_[challenge->profileId][challenge->key] = login;
    manager_.log().write("Auth: Using the saved login for %s", challenge->key.origin().c_str());
    authenticateWith(challenge->request.get(), login);
    return;
  }
  if (hasPendingChallenge(challenge->view)) {
    settle(*challenge);
    webkit_authentication_request_cancel(challenge->request.get());
    return;
  }
  enqueue(std::move(challenge));
}

void AuthenticationHandler::keyringFailed(const std::string& what, const std::string& reason) {
  manager_.log().write("Auth: %s failed: %s", what.c_str(), reason.c_str());
  keyringUnavailable_ = reason;
}

// Called before the server has judged the login. A wrong one comes back as a retry, and the user's
// answer to that prompt replaces or removes it.
void AuthenticationHandler::keep(const Challenge& challenge, const LoginAnswer& login) {
  if (!keepsLogins(challenge.profileId)) return;
  SavedLogin saved = savedLoginOf(challenge);
  const std::string origin = saved.origin;
  if (!login.remember) {
    // Asked again: the saved login is missing or was refused, and the user chose not to keep
    // this one.
    SavedLoginQuery query = SavedLoginQuery::exactly(saved);
    query.user.reset();
    keyring_->remove(query, [this, alive = std::weak_ptr(alive_)](LoginKeyring::Result result) {
      if (!alive.expired() && result.error)
        keyringFailed("Forgetting a saved login", *result.error);
    });
    return;
  }
  saved.user = login.user;
  // One login per challenge: another user name replaces the one kept before.
  SavedLoginQuery others = SavedLoginQuery::exactly(saved);
  others.user.reset();
  // The store waits for the remove to finish: its query ignores the user name, so side by side it
  // could take the new login as well. If removing fails, nothing is stored.
  keyring_->remove(others, [this, saved, password = login.password,
                            alive = std::weak_ptr(alive_)](LoginKeyring::Result removed) {
    if (alive.expired()) return;
    if (removed.error) {
      keyringFailed("Saving a login", *removed.error);
      return;
    }
    keyring_->store(
        saved, password, [this, alive, origin = saved.origin](LoginKeyring::Result stored) {
          if (alive.expired()) return;
          if (stored.error) {
            keyringFailed("Saving a login", *stored.error);
            return;
          }
          manager_.log().write("Auth: Saved the login for %s in the keyring", origin.c_str());
        });
  });
}

void AuthenticationHandler::forgetSavedLogins(const std::vector<ProfileId>& profileIds) {
  // Asks for keyring_ rather than keepsLogins(), so that logins saved earlier can still go after a
  // keyring failure. An error here is logged without marking the keyring unavailable.
  if (!keyring_) return;
  for (ProfileId profileId : profileIds) {
    keyring_->remove(SavedLoginQuery::ofProfile(profileId),
                     [this, profileId, alive = std::weak_ptr(alive_)](LoginKeyring::Result result) {
                       if (alive.expired()) return;
                       if (result.error) {
                         manager_.log().write(
                             "Auth: Forgetting the saved logins of profile %s failed: %s",
                             profileId.text().c_str(), result.error->c_str());
                         return;
                       }
                       manager_.log().write("Auth: Forgot the saved logins of profile %s",
                                            profileId.text().c_str());
                     });
  }
}

void AuthenticationHandler::enqueue(std::unique_ptr<Challenge> challenge) {
  if (!mayShow(*challenge))
    manager_.log().write("Auth: Challenge from tile %s waits until the tile is active",
                         challenge->tileId.c_str());
  waiting_.push_back(std::move(challenge));
  showNextLater();
}

bool AuthenticationHandler::hasPendingChallenge(WebKitWebView* view) const {
  if (open_ && open_->view == view) return true;
  if (std::any_of(lookingUp_.begin(), lookingUp_.end(),
                  [view](const auto& challenge) { return challenge->view == view; }))
    return true;
  return std::any_of(waiting_.begin(), waiting_.end(),
                     [view](const auto& challenge) { return challenge->view == view; });
}

bool AuthenticationHandler::mayShow(const Challenge& challenge) const {
  return manager_.tileActive(challenge.tileId);
}

void AuthenticationHandler::activeTileChanged() {
  showNextLater();
}

// The prompt opens on a later turn, after the signal has returned.
void AuthenticationHandler::showNextLater() {
  // One idle source serves however many challenges arrive before it runs. With a prompt open none
  // is needed, because the prompt's callback calls showNext() itself.
  if (open_ || showSource_) return;
  showSource_ = g_idle_add_once(
      [](gpointer data) {
        auto* self = static_cast<AuthenticationHandler*>(data);
        // The source ends with this call, so its id is cleared first; kept, it would block later
        // turns and have the destructor remove a source that no longer exists.
        self->showSource_ = 0;
        guardCallback("Showing a login prompt", [self] { self->showNext(); });
      },
      this);
}

void AuthenticationHandler::showNext() {
  if (open_) return;
  // Takes the oldest challenge that may be shown, not simply the front. With tile 1 queued before
  // tile 2 and tile 2 active, the second prompt opens and the first challenge stays queued.
  auto next = std::find_if(waiting_.begin(), waiting_.end(),
                           [this](const auto& challenge) { return mayShow(*challenge); });
  if (next == waiting_.end()) return;
  open_ = std::move(*next);
  waiting_.erase(next);
  LoginPrompt prompt;
  if (open_->retry) {
    prompt.title = _("Authentication Failed");
    prompt.text = _("The username or password was incorrect.");
  } else {
    prompt.title = textWith(_("Log in to %s"), open_->host);
    prompt.text = open_->realm.empty() ? std::string(_("This server requires authentication."))
                                       : textWith(_("Realm: %s"), open_->realm);
  }
  prompt.profileId = open_->profileId;
  prompt.profileLabel = manager_.profileLabel(open_->profileId);
  prompt.origin = open_->key.origin();
  prompt.page = GTK_WIDGET(open_->view);
  prompt.offerRemember = keepsLogins(open_->profileId);
  prompt.rememberByDefault = open_->key.scheme == "https";
  if (keyring_ && keyringUnavailable_ && !unavailableShown_) {
    unavailableShown_ = true;
    prompt.text +=
        std::string("\n") + _("Logins cannot be saved: the desktop's keyring is not available.");
  }
  prompter_.prompt(prompt, [this, alive = std::weak_ptr(alive_)](std::optional<LoginAnswer> login) {
    if (alive.expired() || !open_) return;
    // The move empties open_ before answer() runs, so a challenge or signal raised in there no
    // longer meets this one as open. showNext() then goes on with the queue.
    answer(std::move(open_), std::move(login));
    showNext();
  });
}

void AuthenticationHandler::answer(std::unique_ptr<Challenge> challenge,
                                   std::optional<LoginAnswer> login) {
  if (challenge->withdrawn) {
    // Nothing to answer, and the typed password is not kept for a page that went away.
    manager_.log().write("Auth: Login for %s was withdrawn: its load ended",
                         challenge->key.origin().c_str());
    return;
  }
  settle(*challenge);
  if (login) {
    // Not yet accepted by the server; if it is refused, the retry erases it in handle().
    credentialCache_[challenge->profileId][challenge->key] = *login;
    manager_.log().write("Auth: Submitting and caching credential to %s",
                         challenge->key.origin().c_str());
    keep(*challenge, *login);
    authenticateWith(challenge->request.get(), *login);
  } else {
    manager_.log().write("Auth: User cancelled authentication for %s", challenge->host.c_str());
    // Before the cancel: the load may fail inside it.
    if (challenge->view) manager_.loginCancelled(challenge->view, challenge->host);
    webkit_authentication_request_cancel(challenge->request.get());
  }
}

// Matches on both the function and this handler, so other listeners of the request stay connected.
// A second call finds nothing left to disconnect.
void AuthenticationHandler::settle(Challenge& challenge) {
  g_signal_handlers_disconnect_by_func(
      challenge.request.get(), reinterpret_cast<gpointer>(&AuthenticationHandler::requestCancelled),
      this);
}

// What happens depends on where the challenge is. Waiting, it is erased. Being looked up, it is
// only marked, since savedLoginFound() still has to find it. Open, it is marked and its prompt
// closed, and answer() then drops even a typed login.
void AuthenticationHandler::requestCancelled(WebKitAuthenticationRequest* request, gpointer self) {
  guardCallback("Withdrawing a login", [&] {
    auto* handler = static_cast<AuthenticationHandler*>(self);
    auto& waiting = handler->waiting_;
    auto it = std::find_if(waiting.begin(), waiting.end(),
                           [request](const auto& c) { return c->request.get() == request; });
    if (it != waiting.end()) {
      handler->settle(**it);
      handler->manager_.log().write("Auth: Login for %s was withdrawn: its load ended",
                                    (*it)->key.origin().c_str());
      waiting.erase(it);
      return;
    }
    for (auto& looking : handler->lookingUp_) {
      if (looking->request.get() != request) continue;
      handler->settle(*looking);
      looking->withdrawn = true;
      return;
    }
    if (handler->open_ && handler->open_->request.get() == request) {
      handler->settle(*handler->open_);
      handler->open_->withdrawn = true;
      handler->prompter_.cancelOpenPrompt();
    }
  });
}

void AuthenticationHandler::viewDisposed(WebKitWebView* view) {
  for (auto& looking : lookingUp_) {
    if (looking->view != view || looking->withdrawn) continue;
    settle(*looking);
    looking->withdrawn = true;
    webkit_authentication_request_cancel(looking->request.get());
  }
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if ((*it)->view == view) {
      // Settling first keeps a "cancelled" signal raised by the cancel from reaching
      // requestCancelled(), which would erase this entry and leave the iterator dangling.
      settle(**it);
      webkit_authentication_request_cancel((*it)->request.get());
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
  // Not marked withdrawn, so answer() still cancels the request once the prompt reports back; the
  // null view makes it skip loginCancelled().
  if (open_ && open_->view == view) {
    open_->view = nullptr;  // no cancelled page for a view that is gone
    prompter_.cancelOpenPrompt();
  }
}

// Empties only the cache in memory. Logins in the keyring go through forgetSavedLogins(), and the
// manager replaces the network sessions to drop what WebKit remembers.
void AuthenticationHandler::clear(const std::optional<std::string>& host,
                                  const std::optional<int>& port) {
  // A port without a host is ignored: no host with port 8080 still empties the whole cache.
  if (!host) {
    credentialCache_.clear();
    manager_.log().write("Auth: Cleared all cached credentials");
    return;
  }
  for (auto& [profileId, cache] : credentialCache_) {
    for (auto it = cache.begin(); it != cache.end();) {
      if (it->first.isOnServer(*host, port)) {
        manager_.log().write("Auth: Removed cached credential for %s", it->first.origin().c_str());
        it = cache.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace quill
