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
      const char* header = soup_message_headers_get_one(soup_server_message_get_request_headers(m), "Authorization");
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
  call("createWebView", Value::map({{"tileId", "other"}, {"url", server.url("/protected")}, {"profileId", "2"}}));
  ASSERT_TRUE(waitForState("other", "commit"));
  EXPECT_EQ(prompter.prompts.size(), 2u);

  // After clearing (the app closes its tiles first), the first profile is asked again.
  for (const char* tile : {"t", "t2", "other"}) call("disposeWebView", Value::map({{"tileId", tile}}));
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
  EXPECT_NE(evaluate("t", "document.body.innerHTML").find("<strong>127.0.0.1</strong>"), std::string::npos);
  EXPECT_EQ(manager->currentUrl(manager->webView("t")), "about:auth-cancelled");

  // Reload retries the protected page, not the local one.
  prompter.answers = {LoginAnswer{"ada", "lovelace"}};
  const std::size_t mark = events.size();
  call("reload", Value::map({{"tileId", "t"}}));
  ASSERT_TRUE(waitForEvent([&](const MethodCall& e) {
    return e.method == "navigationEvent" && e.arguments.stringOr("state") == "finish" &&
           e.arguments.stringOr("url") == server.url("/protected");
  }, mark));
  EXPECT_EQ(evaluate("t", "document.body.textContent"), "secret");
}

TEST(AuthenticationCancelledPage, EscapesTheHostName) {
  const std::string page = authenticationCancelledPage("<script>x</script>&");
  EXPECT_NE(page.find("<strong>&lt;script&gt;x&lt;/script&gt;&amp;</strong>"), std::string::npos);
  EXPECT_EQ(page.back(), '>');
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html>\n<head>\n  <meta charset=\"utf-8\">", 0), 0u);
}

}  // namespace
}  // namespace quill
