#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app_on_host_fixture.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "host/navigation_error.h"
#include "host_fixture.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::TestHttpServer;

// A page behind HTTP Basic authentication (user "ada", password "lovelace").
class AuthenticationTest : public HostTest {
 protected:
  AuthenticationTest() {
    // The host's lines, as they come; QUILL_HOST_LOG=1 still shows them.
    log.setEnabled(true);
    log.setSink([this](std::string_view line) {
      logLines.emplace_back(line);
      if (g_getenv("QUILL_HOST_LOG")) std::fprintf(stderr, "%s\n", logLines.back().c_str());
    });
    server.handle("/protected", [this](SoupServerMessage* m) {
      const char* header =
          soup_message_headers_get_one(soup_server_message_get_request_headers(m), "Authorization");
      authorizations.push_back(header ? header : "");
      if (header && std::string(header) == "Basic YWRhOmxvdmVsYWNl") {
        TestHttpServer::respond(m, 200, "<p>secret</p>");
        return;
      }
      soup_message_headers_append(soup_server_message_get_response_headers(m), "WWW-Authenticate",
                                  realmless ? "Basic" : "Basic realm=\"QuillRealm\"");
      TestHttpServer::respond(m, 401, "<p>no</p>");
    });
  }

  ~AuthenticationTest() override {
    // The host outlives this fixture's lines.
    log.setSink(nullptr);
    log.setEnabled(g_getenv("QUILL_HOST_LOG") != nullptr);
  }

  void open(const std::string& tileId) {
    call("createWebView", Value::map({{"tileId", tileId}, {"url", server.url("/protected")}}));
  }

  std::size_t logCount(const std::string& fragment) const {
    return static_cast<std::size_t>(std::count_if(
        logLines.begin(), logLines.end(),
        [&](const std::string& line) { return line.find(fragment) != std::string::npos; }));
  }

  std::vector<std::string> authorizations;
  bool realmless = false;
  std::vector<std::string> logLines;
};

TEST_F(AuthenticationTest, LoginIsPromptedCachedPerProfileAndForgottenAfterClearing) {
  prompter.answers = {LoginAnswer{"ada", "lovelace"}};
  open("t");
  ASSERT_TRUE(waitForState("t", "finish"));
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(prompter.prompts[0].title, "Log in to 127.0.0.1");
  EXPECT_EQ(prompter.prompts[0].text, "Realm: QuillRealm");
  EXPECT_EQ(prompter.prompts[0].profileId, ProfileId(1));
  EXPECT_EQ(prompter.prompts[0].profileLabel, "1") << "no label known yet";
  EXPECT_EQ(prompter.prompts[0].origin, "http://127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(evaluate("t", "document.body.textContent"), "secret");

  // Another tile of the same profile: no prompt.
  open("t2");
  ASSERT_TRUE(waitForState("t2", "finish"));
  EXPECT_EQ(prompter.prompts.size(), 1u);

  // Another profile never gets the password; its prompt names it as the app does.
  call("setProfiles",
       Value::map({{"tileId", ""},
                   {"profiles", ValueList{Value::map({{"id", "1"}, {"label", "Personal"}}),
                                          Value::map({{"id", "2"}, {"label", "Work"}})}}}));
  prompter.answers = {std::nullopt};
  call("createWebView",
       Value::map({{"tileId", "other"}, {"url", server.url("/protected")}, {"profileId", "2"}}));
  ASSERT_TRUE(waitForState("other", "commit"));
  ASSERT_EQ(prompter.prompts.size(), 2u);
  EXPECT_EQ(prompter.prompts[1].profileLabel, "Work");

  // After clearing (the app closes its tiles first), the first profile is asked again.
  for (const char* tile : {"t", "t2", "other"})
    call("disposeWebView", Value::map({{"tileId", tile}}));
  call("clearCredentials", Value::map({{"tileId", ""}}));
  prompter.answers = {std::nullopt};
  const std::size_t mark = events.size();
  open("t3");
  ASSERT_TRUE(waitForState("t3", "commit", mark));
  EXPECT_EQ(prompter.prompts.size(), 3u);
}

TEST_F(AuthenticationTest, WrongPasswordAsksAgainAsFailedAndCancelShowsTheCancelledPage) {
  realmless = true;
  prompter.answers = {LoginAnswer{"ada", "wrong"}, std::nullopt};
  open("t");
  ASSERT_TRUE(waitForEvent([this](const MethodCall& e) {
    return e.method == "navigationEvent" && e.arguments.stringOr("state") == "finish" &&
           e.arguments.stringOr("url") == server.url("/protected");
  }));
  ASSERT_EQ(prompter.prompts.size(), 2u);
  EXPECT_EQ(prompter.prompts[0].text, "This server requires authentication.");
  EXPECT_EQ(prompter.prompts[1].title, "Authentication Failed");
  EXPECT_EQ(prompter.prompts[1].text, "The username or password was incorrect.");
  EXPECT_NE(evaluate("t", "document.body.innerHTML").find("<strong>127.0.0.1</strong>"),
            std::string::npos);
  EXPECT_EQ(manager->currentUrl(manager->webView("t")), server.url("/protected"));
  for (const MethodCall& e : events)
    EXPECT_EQ(e.arguments.stringOr("url").rfind("about:", 0), std::string::npos)
        << e.method << " " << e.arguments.stringOr("url");

  // Reload retries the protected page, not the local one.
  prompter.answers = {LoginAnswer{"ada", "lovelace"}};
  const std::size_t mark = events.size();
  call("reload", Value::map({{"tileId", "t"}}));
  ASSERT_TRUE(waitForEvent(
      [&](const MethodCall& e) {
        return e.method == "navigationEvent" && e.arguments.stringOr("state") == "finish" &&
               e.arguments.stringOr("url") == server.url("/protected");
      },
      mark));
  EXPECT_EQ(evaluate("t", "document.body.textContent"), "secret");
}

// Runs an action on the turn right after the next "authenticate" signal, ahead of the idle
// callbacks that the signal's handlers queued (its priority is higher than theirs).
class AfterNextChallenge {
 public:
  explicit AfterNextChallenge(std::function<void()> action)
      : viewClass_(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW)),
        signal_(g_signal_lookup("authenticate", WEBKIT_TYPE_WEB_VIEW)),
        action_(std::move(action)) {
    hook_ = g_signal_add_emission_hook(signal_, 0, &AfterNextChallenge::emitted, this, nullptr);
  }
  ~AfterNextChallenge() {
    if (hook_) g_signal_remove_emission_hook(signal_, hook_);
    if (source_) g_source_remove(source_);
    g_type_class_unref(viewClass_);
  }
  AfterNextChallenge(const AfterNextChallenge&) = delete;
  AfterNextChallenge& operator=(const AfterNextChallenge&) = delete;

 private:
  // Emission hooks run before the signal's handlers.
  static gboolean emitted(GSignalInvocationHint*, guint, const GValue*, gpointer data) {
    auto* self = static_cast<AfterNextChallenge*>(data);
    self->hook_ = 0;
    self->source_ = g_idle_add_full(G_PRIORITY_HIGH, &AfterNextChallenge::run, self, nullptr);
    return FALSE;  // once
  }
  static gboolean run(gpointer data) {
    auto* self = static_cast<AfterNextChallenge*>(data);
    self->source_ = 0;
    self->action_();
    return G_SOURCE_REMOVE;
  }

  gpointer viewClass_;
  guint signal_;
  std::function<void()> action_;
  gulong hook_ = 0;
  guint source_ = 0;
};

// The handler goes while a challenge waits for it: before its prompt opened (the prompt is
// queued for a later turn), or with the prompt open and the answer still to come. Either way
// the login is cancelled, nothing of it runs afterwards, and the views carry on without it.
TEST_F(AuthenticationTest, AHandlerThatGoesCancelsItsLoginAndIsNeverCalledAgain) {
  struct Case {
    const char* when;
    bool promptOpen;
  } cases[] = {{"prompt queued", false}, {"prompt open", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    rebuildHost();
    prompter.prompts.clear();
    prompter.answers = {LoginAnswer{"ada", "lovelace"}};
    const std::size_t mark = events.size();
    std::optional<AfterNextChallenge> beforeThePrompt;
    if (!c.promptOpen) beforeThePrompt.emplace([this] { authentication.reset(); });
    open("t");
    if (c.promptOpen) {
      ASSERT_TRUE(testing::iterateUntil([&] { return !prompter.prompts.empty(); }));
      authentication.reset();  // the scripted answer is still queued
    }
    const auto cancelled = waitForEvent(
        [](const MethodCall& e) {
          return e.method == "navigationError" && e.arguments.stringOr("tileId") == "t";
        },
        mark);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->arguments["code"], Value(-999));
    EXPECT_EQ(prompter.prompts.size(), c.promptOpen ? 1u : 0u);

    // With no handler the next challenge goes on without credentials, to the server's 401 page.
    const std::size_t next = events.size();
    call("navigate", Value::map({{"tileId", "t"}, {"url", server.url("/protected")}}));
    ASSERT_TRUE(waitForState("t", "finish", next));
    EXPECT_EQ(evaluate("t", "document.body.textContent"), "no")
        << "an answer that came too late shows no cancelled page";
    EXPECT_EQ(prompter.prompts.size(), c.promptOpen ? 1u : 0u);
    call("disposeWebView", Value::map({{"tileId", "t"}}));
  }
}

// The app over the host: what a cancelled login leaves in the tile, the history and the session.
class CancelledLoginTest : public testing::AppOnHostTest {
 protected:
  CancelledLoginTest() {
    server.handle("/protected", [](SoupServerMessage* m) {
      const char* header =
          soup_message_headers_get_one(soup_server_message_get_request_headers(m), "Authorization");
      if (header && std::string(header) == "Basic YWRhOmxvdmVsYWNl") {
        TestHttpServer::respond(m, 200, "<p>secret</p>");
        return;
      }
      soup_message_headers_append(soup_server_message_get_response_headers(m), "WWW-Authenticate",
                                  "Basic realm=\"QuillRealm\"");
      TestHttpServer::respond(m, 401, "<p>no</p>");
    });
  }
};

TEST_F(CancelledLoginTest, TheTileKeepsTheAskedAddressAndNoFileOrCompletionHoldsAnInternalOne) {
  const std::string asked = server.url("/protected");
  startApp();
  prompter.answers = {std::nullopt};
  Task<void> opening = app->browserController().openTile(asked);
  std::string tileId = openedTile();
  ASSERT_TRUE(finishedAt("/protected"));
  EXPECT_EQ(evaluate(tileId, "document.querySelector('h1').textContent"),
            "Authentication Cancelled");
  EXPECT_EQ(app->tileManager().findTile(tileId)->url, asked);
  EXPECT_EQ(app->pageStates().addressField(tileId)->text(), asked);
  EXPECT_TRUE(app->history().suggestionsFor(tileId, "about:").empty());
  EXPECT_EQ(app->history().suggestionsFor(tileId, "protected"), std::vector<std::string>{asked});

  quitApp();
  for (const std::string& path : {sessionPath(), historyPath()})
    EXPECT_EQ(testing::readTextFile(path).find("about:"), std::string::npos) << path;
  const auto session = parseSessionText(testing::readTextFile(sessionPath()));
  ASSERT_TRUE(session);
  ASSERT_EQ(session->workspaces.at(0).tiles.size(), 1u);
  EXPECT_EQ(session->workspaces[0].tiles[0].url, asked);

  // At the next start the tile asks for the login again, and this time it is given.
  stopApp();
  while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
  rebuildHost();
  prompter.answers = {LoginAnswer{"ada", "lovelace"}};
  startApp();
  tileId = openedTile();
  ASSERT_TRUE(finishedAt("/protected"));
  EXPECT_EQ(prompter.prompts.size(), 2u);
  EXPECT_EQ(evaluate(tileId, "document.body.textContent"), "secret");
  EXPECT_EQ(app->tileManager().findTile(tileId)->url, asked);
}

TEST(AuthenticationCancelledPage, EscapesTheHostName) {
  const std::string page = authenticationCancelledPage("<script>x</script>&");
  EXPECT_NE(page.find("<strong>&lt;script&gt;x&lt;/script&gt;&amp;</strong>"), std::string::npos);
  EXPECT_EQ(page.back(), '>');
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html>\n<head>\n  <meta charset=\"utf-8\">", 0), 0u);
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// Everything the host writes to standard error while alive.
class StandardErrorCapture {
 public:
  StandardErrorCapture() : path_(std::filesystem::temp_directory_path() / "quill-stderr-XXXXXX") {
    std::string pattern = path_.string();
    const int fd = ::mkstemp(pattern.data());
    path_ = pattern;
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StandardErrorCapture() {
    restore();
    std::filesystem::remove(path_);
  }
  std::string text() {
    restore();
    return testing::readTextFile(path_.string());
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::filesystem::path path_;
  int saved_ = -1;
};

bool treeContains(const std::string& root, const std::string& needle) {
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
    if (!entry.is_regular_file()) continue;
    if (testing::readTextFile(entry.path().string()).find(needle) != std::string::npos) return true;
  }
  return false;
}

TEST_F(AuthenticationTest, ThePasswordIsNeverLoggedOrWritten) {
  const std::string sentinel = "Sentinel-PW-7c3e";
  const std::string user = "Sentinel-User-91b2";
  const std::string login = user + ":" + sentinel;
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(login.data()), login.size());
  const std::string header = std::string("Basic ") + encoded;
  g_free(encoded);
  server.handle("/vault", [header](SoupServerMessage* m) {
    const char* given =
        soup_message_headers_get_one(soup_server_message_get_request_headers(m), "Authorization");
    if (given && header == given) {
      TestHttpServer::respond(m, 200, "<p>vault</p>");
      return;
    }
    soup_message_headers_append(soup_server_message_get_response_headers(m), "WWW-Authenticate",
                                "Basic realm=\"Vault\"");
    TestHttpServer::respond(m, 401, "<p>no</p>");
  });
  StandardErrorCapture captured;
  prompter.answers = {LoginAnswer{user, sentinel}};
  call("createWebView", Value::map({{"tileId", "v"}, {"url", server.url("/vault")}}));
  ASSERT_TRUE(waitForState("v", "finish"));
  EXPECT_EQ(evaluate("v", "document.body.textContent"), "vault");
  call("disposeWebView", Value::map({{"tileId", "v"}}));
  rebuildHost();  // the sessions write what they keep
  // A fixed time only to show that nothing written afterwards holds the password either.
  testing::iterateUntil([] { return false; }, std::chrono::milliseconds(500));
  const std::string logged = captured.text();
  EXPECT_EQ(logCount("Auth: Submitting and caching credential to http://127.0.0.1:" +
                     std::to_string(server.port())),
            1u);
  EXPECT_EQ(logCount(user), 0u) << "nor the user name";
  EXPECT_EQ(logCount(sentinel), 0u) << "the password is not logged";
  EXPECT_EQ(logged.find(sentinel), std::string::npos) << "nor written by anyone else";
  EXPECT_FALSE(treeContains(home.home(), sentinel)) << "no file under HOME holds the password";
  EXPECT_FALSE(treeContains(home.home(), header.substr(6))) << "nor its encoded form";
}

TEST_F(AuthenticationTest, APasswordInAnAddressIsMaskedInTheLog) {
  server.handle("/plain", [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "plain"); });
  const std::string secret = "Sentinel-PW-0a4f";
  const std::string url = "http://ada:" + secret + "@127.0.0.1:" + std::to_string(server.port());
  call("createWebView", Value::map({{"tileId", "t"}, {"url", url + "/plain"}}));
  ASSERT_TRUE(waitForState("t", "finish"));
  EXPECT_GE(logCount("navigationEvent t start http://ada:***@127.0.0.1:"), 1u);
  EXPECT_EQ(logCount(secret), 0u);
}

// What a login typed once may reach: the server records every Authorization header, and the
// pages answer whoever logs in as "ada" with the sentinel password.
class CredentialScopeTest : public AuthenticationTest {
 protected:
  static constexpr const char* kSentinel = "Sentinel-PW-51d9";

  CredentialScopeTest() {
    g_signal_connect(server.soupServer(), "request-read",
                     G_CALLBACK(+[](SoupServer*, SoupServerMessage* m, gpointer self) {
                       const char* header = soup_message_headers_get_one(
                           soup_server_message_get_request_headers(m), "Authorization");
                       if (!header) return;
                       static_cast<CredentialScopeTest*>(self)
                           ->seen[g_uri_get_path(soup_server_message_get_uri(m))]
                           .push_back(header);
                     }),
                     this);
  }

  // A page behind Basic authentication in `realm`, in a directory of its own: the network
  // layer itself offers a login again within the directory it was given for.
  void protectWithBasic(TestHttpServer& on, const std::string& path, const std::string& realm) {
    const std::string login = std::string("ada:") + kSentinel;
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(login.data()), login.size());
    const std::string expected = std::string("Basic ") + encoded;
    g_free(encoded);
    on.handle(path, [expected, realm](SoupServerMessage* m) {
      const char* given =
          soup_message_headers_get_one(soup_server_message_get_request_headers(m), "Authorization");
      if (given && expected == given) {
        TestHttpServer::respond(m, 200, "<p>ok</p>");
        return;
      }
      soup_message_headers_append(soup_server_message_get_response_headers(m), "WWW-Authenticate",
                                  ("Basic realm=\"" + realm + "\"").c_str());
      TestHttpServer::respond(m, 401, "<p>no</p>");
    });
  }

  // Pages under `directory` behind Digest authentication in `realm`.
  void protectWithDigest(const std::string& directory, const std::string& realm) {
    SoupAuthDomain* domain = soup_auth_domain_digest_new("realm", realm.c_str(), nullptr);
    soup_auth_domain_add_path(domain, directory.c_str());
    soup_auth_domain_digest_set_auth_callback(
        domain,
        +[](SoupAuthDomain* d, SoupServerMessage*, const char* user, gpointer) -> char* {
          if (g_strcmp0(user, "ada") != 0) return nullptr;
          return soup_auth_domain_digest_encode_password(user, soup_auth_domain_get_realm(d),
                                                         kSentinel);
        },
        nullptr, nullptr);
    soup_server_add_auth_domain(server.soupServer(), domain);
    g_object_unref(domain);
    server.handle(directory + "/page",
                  [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "<p>ok</p>"); });
  }

  // Whether a header sent to the path held the sentinel readably (Basic is only base64).
  bool sentinelSeenAt(const std::string& path) const {
    auto it = seen.find(path);
    if (it == seen.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [](const std::string& header) {
      std::string readable = header;
      if (header.rfind("Basic ", 0) == 0) {
        gsize length = 0;
        guchar* decoded = g_base64_decode(header.c_str() + 6, &length);
        readable.assign(reinterpret_cast<const char*>(decoded), length);
        g_free(decoded);
      }
      return readable.find(kSentinel) != std::string::npos;
    });
  }

  // The tile finished on the cancelled-login page, under the address that asked for the login.
  bool cancelledPageShown(const std::string& tileId, const std::string& url, std::size_t from) {
    return waitForEvent(
               [&](const MethodCall& e) {
                 return e.method == "navigationEvent" && e.arguments.stringOr("tileId") == tileId &&
                        e.arguments.stringOr("url") == url &&
                        e.arguments.stringOr("state") == "finish";
               },
               from)
               .has_value() &&
           evaluate(tileId, "document.querySelector('h1').textContent") ==
               "Authentication Cancelled";
  }

  // The "loginWaiting" events so far, as "tile:true" or "tile:false".
  std::vector<std::string> loginWaitingReports() {
    std::vector<std::string> reports;
    for (const MethodCall& event : events) {
      if (event.method == "loginWaiting")
        reports.push_back(event.arguments.stringOr("tileId") + ":" +
                          (event.arguments["waiting"].asBool() ? "true" : "false"));
    }
    return reports;
  }

  std::map<std::string, std::vector<std::string>> seen;
};

TEST_F(CredentialScopeTest, ALoginIsAskedForAgainInAnotherRealmOrAuthenticationScheme) {
  protectWithBasic(server, "/a/page", "A");
  protectWithBasic(server, "/b/page", "B");
  protectWithBasic(server, "/basic-a/page", "A");
  protectWithDigest("/digest-a", "A");
  struct Case {
    const char* what;
    const char* typedAt;
    const char* askedAt;
    const char* askedRealm;
  } cases[] = {
      {"another realm, same server and scheme", "/a/page", "/b/page", "B"},
      {"Basic in the realm where it was typed for Digest", "/digest-a/page", "/basic-a/page", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rebuildHost();  // nothing remembered from the case before
    prompter.prompts.clear();
    prompter.answers = {LoginAnswer{"ada", kSentinel}, std::nullopt};
    const std::size_t mark = events.size();
    call("createWebView", Value::map({{"tileId", "typed"}, {"url", server.url(c.typedAt)}}));
    ASSERT_TRUE(waitForState("typed", "finish", mark));
    EXPECT_EQ(evaluate("typed", "document.body.textContent"), "ok") << "the login works there";

    const std::size_t asking = events.size();
    call("createWebView", Value::map({{"tileId", "asked"}, {"url", server.url(c.askedAt)}}));
    // Cancelled, the tile finishes on the cancelled page; a login sent unasked would finish it
    // on the protected one.
    ASSERT_TRUE(waitForState("asked", "finish", asking));
    EXPECT_FALSE(sentinelSeenAt(c.askedAt));
    ASSERT_EQ(prompter.prompts.size(), 2u) << "asked again instead of sent";
    EXPECT_EQ(prompter.prompts[1].text, std::string("Realm: ") + c.askedRealm);
    for (const char* tile : {"typed", "asked"})
      call("disposeWebView", Value::map({{"tileId", tile}}));
  }
}

// Ports P, P0 and P5 (P with a digit more): clearing P must leave the other two, whose numbers
// merely start with P's digits.
TEST_F(CredentialScopeTest, ClearingAPortLeavesPortsThatStartWithItsDigits) {
  std::vector<std::unique_ptr<TestHttpServer>> servers;
  for (int attempt = 0; attempt < 400 && servers.empty(); ++attempt) {
    const int port = 2000 + (static_cast<int>(::getpid()) + attempt * 7) % 4500;
    const int ports[] = {port, port * 10, port * 10 + 5};
    if (std::any_of(std::begin(ports), std::end(ports), [](int p) { return isRestrictedPort(p); }))
      continue;
    try {
      for (int p : ports) servers.push_back(std::make_unique<TestHttpServer>(p));
    } catch (const std::runtime_error&) {
      servers.clear();  // taken: try other numbers
    }
  }
  ASSERT_EQ(servers.size(), 3u) << "no free ports P, P0 and P5";
  for (auto& each : servers) protectWithBasic(*each, "/r/page", "R");
  auto url = [&](std::size_t i) {
    return "http://127.0.0.1:" + std::to_string(servers[i]->port()) + "/r/page";
  };

  prompter.answers = {LoginAnswer{"ada", kSentinel}, LoginAnswer{"ada", kSentinel},
                      LoginAnswer{"ada", kSentinel}};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string tile = "first" + std::to_string(i);
    call("createWebView", Value::map({{"tileId", tile}, {"url", url(i)}}));
    ASSERT_TRUE(waitForState(tile, "finish"));
    EXPECT_EQ(evaluate(tile, "document.body.textContent"), "ok");
    call("disposeWebView", Value::map({{"tileId", tile}}));
  }
  ASSERT_EQ(prompter.prompts.size(), 3u);

  call("clearCredentials", Value::map({{"host", "127.0.0.1"},
                                       {"port", static_cast<std::int64_t>(servers[0]->port())}}));
  EXPECT_EQ(logCount("Auth: Removed cached credential for "), 1u);
  // The sessions were replaced too: from here only the handler's own memory can log in.
  for (std::size_t i : {1u, 2u}) {
    SCOPED_TRACE(url(i));
    const std::string tile = "again" + std::to_string(i);
    const std::size_t mark = events.size();
    call("createWebView", Value::map({{"tileId", tile}, {"url", url(i)}}));
    ASSERT_TRUE(waitForState(tile, "finish", mark));
    EXPECT_EQ(evaluate(tile, "document.body.textContent"), "ok") << "still remembered";
  }
  EXPECT_EQ(prompter.prompts.size(), 3u);
  prompter.answers = {std::nullopt};
  const std::size_t mark = events.size();
  call("createWebView", Value::map({{"tileId", "again0"}, {"url", url(0)}}));
  ASSERT_TRUE(cancelledPageShown("again0", url(0), mark));
  EXPECT_EQ(prompter.prompts.size(), 4u) << "forgotten on the cleared port";
}

// A page with many frames, each in a realm of its own, asks once; the other frames' challenges
// are cancelled while that prompt is open, each with a line in the log.
TEST_F(CredentialScopeTest, ATileHasAtMostOnePendingLoginHoweverManyFramesAsk) {
  constexpr int kFrames = 6;
  std::string page = "<p>frames</p>";
  for (int i = 0; i < kFrames; ++i) {
    const std::string directory = "/frame" + std::to_string(i);
    protectWithBasic(server, directory + "/page", "Frame " + std::to_string(i));
    page += "<iframe src=\"" + directory + "/page\"></iframe>";
  }
  server.handle("/frames", [page](SoupServerMessage* m) { TestHttpServer::respond(m, 200, page); });
  prompter.hold = true;
  prompter.answers = {LoginAnswer{"ada", kSentinel}};
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/frames")}}));
  // The first challenge's prompt opens on a later turn than the challenge arrives.
  ASSERT_TRUE(testing::iterateUntil([&] {
    return logCount("Auth challenge: ") == std::size_t{kFrames} && !prompter.prompts.empty();
  })) << "every frame asked";
  EXPECT_EQ(prompter.prompts.size(), 1u);
  // Whatever still asks now is cancelled by the prompter.
  prompter.hold = false;
  prompter.release();
  ASSERT_TRUE(waitForState("t", "finish"));
  EXPECT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(prompter.prompts[0].text.rfind("Realm: Frame ", 0), 0u);
  EXPECT_EQ(logCount("Auth: Cancelled a further challenge from tile t while one is pending"),
            std::size_t{kFrames - 1});
}

TEST_F(CredentialScopeTest, TheRealmIsShownAndLoggedWithoutControlCharactersAndCut) {
  std::string realm = "Evil\x1b[31m\x01\x7f\t\xe2\x80\xae";  // ESC, SOH, DEL, TAB, RLO
  for (int i = 0; i < 2500; ++i) realm += "\u00e9";          // 5 KB of two-byte characters
  protectWithBasic(server, "/hostile/page", realm);
  prompter.answers = {std::nullopt};
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/hostile/page")}}));
  ASSERT_TRUE(cancelledPageShown("t", server.url("/hostile/page"), 0));
  // 200 characters: the 8 visible ones, 191 of the accented ones and the mark.
  std::string shown = "Evil[31m";
  for (int i = 0; i < 191; ++i) shown += "\u00e9";
  shown += "\u2026";
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(prompter.prompts[0].text, "Realm: " + shown);
  EXPECT_EQ(logCount("realm=" + shown + ", failureCount=0"), 1u);
  for (const std::string& line : logLines) {
    EXPECT_EQ(line.find_first_of("\x1b\x01\x7f\t"), std::string::npos) << line;
    EXPECT_LT(line.size(), 1000u);
  }
}

// The user works in the front tile; a login that a background tile needs waits for that tile
// instead of taking the keyboard, and opens once the user presses in it.
TEST_F(CredentialScopeTest, ALoginForABackgroundTileWaitsUntilTheTileIsActive) {
  server.handle("/plain", [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "plain"); });
  prompter.answers = {LoginAnswer{"ada", "lovelace"}};
  call("createWebView", Value::map({{"tileId", "front"}, {"url", server.url("/plain")}}));
  ASSERT_TRUE(waitForState("front", "finish"));
  manager->emitWebViewFocus("front");  // what a press in the front tile's web view does

  open("back");
  ASSERT_TRUE(testing::iterateUntil([&] { return logCount("Auth challenge: ") == 1; }));
  // A fixed time only to show that no prompt opens meanwhile.
  EXPECT_FALSE(testing::iterateUntil([&] { return !prompter.prompts.empty(); },
                                     std::chrono::milliseconds(300)));
  EXPECT_EQ(logCount("Auth: Challenge from tile back waits until the tile is active"), 1u);
  EXPECT_EQ(loginWaitingReports(), (std::vector<std::string>{"back:true"})) << "the app hears";

  manager->emitWebViewFocus("back");
  ASSERT_TRUE(waitForState("back", "finish"));
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(loginWaitingReports(), (std::vector<std::string>{"back:true", "back:false"}));
  EXPECT_EQ(evaluate("back", "document.body.textContent"), "secret");
}

// The login goes by the tile the app names as the user's, as a page's dialogs do: navigating a
// background tile (an address from another program) does not show its login over the front
// tile, nor does the front tile's own login show while the app's dialog has the keys.
TEST_F(CredentialScopeTest, ALoginShowsOnlyInTheTileTheAppNamesAsTheUsers) {
  server.handle("/plain", [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "plain"); });
  call("createWebView", Value::map({{"tileId", "front"}, {"url", server.url("/plain")}}));
  ASSERT_TRUE(waitForState("front", "finish"));
  call("setActiveTile", Value::map({{"tileId", "front"}}));
  call("createWebView", Value::map({{"tileId", "back"}, {"url", server.url("/plain")}}));
  ASSERT_TRUE(waitForState("back", "finish"));
  call("navigate", Value::map({{"tileId", "back"}, {"url", server.url("/protected")}}));
  ASSERT_TRUE(testing::iterateUntil([&] { return logCount("Auth challenge: ") == 1; }));
  // A fixed time only to show that no prompt opens meanwhile.
  EXPECT_FALSE(testing::iterateUntil([&] { return !prompter.prompts.empty(); },
                                     std::chrono::milliseconds(300)));

  // The user opens the app's Settings and then goes to the tile: only then it asks.
  call("setActiveTile", Value::map({{"tileId", ""}}));
  call("navigate", Value::map({{"tileId", "front"}, {"url", server.url("/protected")}}));
  ASSERT_TRUE(testing::iterateUntil([&] { return logCount("Auth challenge: ") == 2; }));
  EXPECT_FALSE(testing::iterateUntil([&] { return !prompter.prompts.empty(); },
                                     std::chrono::milliseconds(300)));
  prompter.answers = {LoginAnswer{"ada", "lovelace"}};
  call("setActiveTile", Value::map({{"tileId", "back"}}));
  ASSERT_TRUE(testing::iterateUntil([&] { return prompter.prompts.size() == 1u; }));
  ASSERT_TRUE(testing::iterateUntil(
      [&] { return evaluate("back", "document.body.textContent") == "secret"; }));
  EXPECT_EQ(prompter.prompts.size(), 1u) << "the front tile's login still waits";
}

// A waiting login whose load was stopped leaves the queue: the tile's next challenge is then
// its one pending challenge, not a further one to cancel.
TEST_F(CredentialScopeTest, AWaitingLoginWhoseLoadStoppedGivesWayToTheTilesNextOne) {
  server.handle("/plain", [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "plain"); });
  call("createWebView", Value::map({{"tileId", "front"}, {"url", server.url("/plain")}}));
  ASSERT_TRUE(waitForState("front", "finish"));
  manager->emitWebViewFocus("front");
  open("back");
  ASSERT_TRUE(testing::iterateUntil([&] { return logCount("Auth challenge: ") == 1; }));

  call("stopLoading", Value::map({{"tileId", "back"}}));
  ASSERT_TRUE(testing::iterateUntil([&] {
    return logCount("Auth: Login for http://127.0.0.1:") == 1;
  })) << "withdrawn";
  EXPECT_TRUE(testing::iterateUntil([&] {
    return loginWaitingReports() == std::vector<std::string>{"back:true", "back:false"};
  })) << "waits no more";
  const std::size_t mark = events.size();
  // The user goes to the tile and types its address: its login may show at once.
  prompter.answers = {LoginAnswer{"ada", "lovelace"}};
  call("setActiveTile", Value::map({{"tileId", "back"}}));
  call("navigate", Value::map({{"tileId", "back"}, {"url", server.url("/protected")}}));
  ASSERT_TRUE(testing::iterateUntil([&] { return logCount("Auth challenge: ") == 2; }));
  ASSERT_TRUE(waitForState("back", "finish", mark));
  EXPECT_EQ(evaluate("back", "document.body.textContent"), "secret");
  EXPECT_EQ(prompter.prompts.size(), 1u) << "only the challenge still needed was shown";
  EXPECT_EQ(logCount("Auth: Cancelled a further challenge"), 0u);
}

}  // namespace
}  // namespace quill
