#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "host_fixture.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::TestHttpServer;

// A page behind HTTP Basic authentication (user "ada", password "lovelace").
class AuthenticationTest : public HostTest {
 protected:
  AuthenticationTest() {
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

  void open(const std::string& tileId) {
    call("createWebView", Value::map({{"tileId", tileId}, {"url", server.url("/protected")}}));
  }

  std::vector<std::string> authorizations;
  bool realmless = false;
};

TEST_F(AuthenticationTest, LoginIsPromptedCachedPerProfileAndForgottenAfterClearing) {
  prompter.answers = {LoginAnswer{"ada", "lovelace"}};
  open("t");
  ASSERT_TRUE(waitForState("t", "finish"));
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(prompter.prompts[0].title, "Log in to 127.0.0.1");
  EXPECT_EQ(prompter.prompts[0].text, "Realm: QuillRealm");
  EXPECT_EQ(evaluate("t", "document.body.textContent"), "secret");

  // Another tile of the same profile: no prompt.
  open("t2");
  ASSERT_TRUE(waitForState("t2", "finish"));
  EXPECT_EQ(prompter.prompts.size(), 1u);

  // Another profile never gets the password.
  prompter.answers = {std::nullopt};
  call("createWebView",
       Value::map({{"tileId", "other"}, {"url", server.url("/protected")}, {"profileId", "2"}}));
  ASSERT_TRUE(waitForState("other", "commit"));
  EXPECT_EQ(prompter.prompts.size(), 2u);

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
  ASSERT_TRUE(waitForEvent([](const MethodCall& e) {
    return e.method == "navigationEvent" && e.arguments.stringOr("url") == "about:auth-cancelled" &&
           e.arguments.stringOr("state") == "finish";
  }));
  ASSERT_EQ(prompter.prompts.size(), 2u);
  EXPECT_EQ(prompter.prompts[0].text, "This server requires authentication.");
  EXPECT_EQ(prompter.prompts[1].title, "Authentication Failed");
  EXPECT_EQ(prompter.prompts[1].text, "The username or password was incorrect.");
  EXPECT_NE(evaluate("t", "document.body.innerHTML").find("<strong>127.0.0.1</strong>"),
            std::string::npos);
  EXPECT_EQ(manager->currentUrl(manager->webView("t")), "about:auth-cancelled");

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
    EXPECT_EQ(evaluate("t", "document.body.textContent"), "no");
    EXPECT_EQ(prompter.prompts.size(), c.promptOpen ? 1u : 0u);
    EXPECT_TRUE(std::none_of(
        events.begin() + static_cast<std::ptrdiff_t>(mark), events.end(),
        [](const MethodCall& e) { return e.arguments.stringOr("url") == "about:auth-cancelled"; }))
        << "an answer that came too late shows no cancelled page";
    call("disposeWebView", Value::map({{"tileId", "t"}}));
  }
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
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(("ada:" + sentinel).data()),
                                   4 + sentinel.size());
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
  log.setEnabled(true);
  prompter.answers = {LoginAnswer{"ada", sentinel}};
  call("createWebView", Value::map({{"tileId", "v"}, {"url", server.url("/vault")}}));
  ASSERT_TRUE(waitForState("v", "finish"));
  EXPECT_EQ(evaluate("v", "document.body.textContent"), "vault");
  call("disposeWebView", Value::map({{"tileId", "v"}}));
  rebuildHost();  // the sessions write what they keep
  // A fixed time only to show that nothing written afterwards holds the password either.
  testing::iterateUntil([] { return false; }, std::chrono::milliseconds(500));
  const std::string logged = captured.text();
  EXPECT_NE(logged.find("Auth: Submitting and caching credential for user 'ada'"),
            std::string::npos);
  EXPECT_EQ(logged.find(sentinel), std::string::npos) << "the password is not logged";
  EXPECT_FALSE(treeContains(home.home(), sentinel)) << "no file under HOME holds the password";
  EXPECT_FALSE(treeContains(home.home(), header.substr(6))) << "nor its encoded form";
}

}  // namespace
}  // namespace quill
