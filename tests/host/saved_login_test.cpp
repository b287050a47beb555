/*
 * Tests keeping logins in the desktop keyring, from the keyring client alone up to HTTP
 * authentication in a page and the settings' list of logins. A test keyring stands in for the
 * desktop's, and its items are read directly to check what was really stored. The HTTP tests serve
 * a page behind Basic authentication, script the answers to the login prompt, and rebuild the host
 * on the same keyring to act out a new start. Keyring operations answer through callbacks, so the
 * tests run the main loop until a result or the expected items appear.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "core/app/saved_logins_list.h"
#include "core/webview/webview_host.h"
#include "host/login_keyring.h"
#include "host_fixture.h"
#include "test_keyring.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::iterateUntil;
using testing::TestHttpServer;
using testing::TestKeyring;

// Runs one keyring operation to its answer.
template <typename Start>
LoginKeyring::Result await(Start start) {
  // Stays empty until the callback has run, which tells an answer that has not come from one that
  // carries an error. If the wait fails, a default result is returned and the failed expectation
  // marks the test.
  std::optional<LoginKeyring::Result> result;
  start([&](LoginKeyring::Result r) { result = std::move(r); });
  EXPECT_TRUE(iterateUntil([&] { return result.has_value(); })) << "the keyring did not answer";
  return result ? std::move(*result) : LoginKeyring::Result{};
}

// The last two fields are the realm and the authentication scheme, which a form login leaves
// empty. An HTTP login fills them, as with "QuillRealm" and "HTTP Basic" further down.
SavedLogin formLogin(ProfileId profileId, const std::string& origin, const std::string& user) {
  return SavedLogin{profileId, SavedLogin::kForm, origin, user, "", ""};
}

TEST(LoginKeyring, KeepsEachProfilesLoginsApartInTheDesktopKeyring) {
  TestKeyring desktop;
  LoginKeyring keyring;
  // The two logins differ in their profile alone, so anything that left the profile out of an
  // item's identity would make one overwrite the other.
  const SavedLogin personal = formLogin(ProfileId(1), "https://bank.test:443", "ada");
  const SavedLogin work = formLogin(ProfileId(2), "https://bank.test:443", "ada");
  ASSERT_FALSE(await([&](auto done) { keyring.store(personal, "one", done); }).error);
  ASSERT_FALSE(await([&](auto done) { keyring.store(work, "two", done); }).error);
  // The same login again replaces its password.
  ASSERT_FALSE(await([&](auto done) { keyring.store(personal, "uno", done); }).error);

  // Three stores leave two items: the third store had the same profile, origin and user as the
  // first and replaced "one" with "uno".
  const auto items = desktop.items();
  ASSERT_EQ(items.size(), 2u) << "one item per profile's login";
  const auto personalItem = std::find_if(items.begin(), items.end(), [](const auto& item) {
    return item.attributes.at("profile") == "1";
  });
  ASSERT_NE(personalItem, items.end());
  EXPECT_EQ(personalItem->password, "uno");
  EXPECT_EQ(personalItem->attributes.at("origin"), "https://bank.test:443");
  EXPECT_EQ(personalItem->attributes.at("user"), "ada");
  EXPECT_EQ(personalItem->attributes.at("kind"), "form");

  // The last case asks for the same login as the second but without passwords: the login is still
  // found, and its password comes back empty.
  struct Case {
    ProfileId profileId;
    bool withPasswords;
    std::string password;
  } cases[] = {{ProfileId(1), true, "uno"}, {ProfileId(2), true, "two"}, {ProfileId(2), false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profileId.text());
    auto found = await([&](auto done) {
      keyring.find(SavedLoginQuery::ofProfile(c.profileId), c.withPasswords, done);
    });
    ASSERT_FALSE(found.error);
    ASSERT_EQ(found.logins.size(), 1u) << "a profile never sees another's logins";
    EXPECT_EQ(found.logins[0].login.profileId, c.profileId);
    EXPECT_EQ(found.logins[0].password, c.password);
  }
  EXPECT_TRUE(await([&](auto done) {
                keyring.find(SavedLoginQuery::ofProfile(ProfileId(3)), true, done);
              }).logins.empty());

  // The query names only a profile, so it covers all logins of profile 1. The equal origin and
  // user in profile 2 must survive it.
  ASSERT_FALSE(await([&](auto done) {
                 keyring.remove(SavedLoginQuery::ofProfile(ProfileId(1)), done);
               }).error);
  const auto left = desktop.items();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].attributes.at("profile"), "2");
}

TEST(LoginKeyring, WithoutASecretServiceEveryOperationFailsAndNothingIsKept) {
  TestKeyring noService(false);
  LoginKeyring keyring;
  EXPECT_TRUE(await([&](auto done) {
                keyring.store(formLogin(ProfileId(1), "https://a.test:443", "ada"), "pw", done);
              }).error);
  // The lookup has to report an error rather than an empty list, or a missing service would look
  // the same as a profile without logins.
  EXPECT_TRUE(await([&](auto done) {
                keyring.find(SavedLoginQuery::ofProfile(ProfileId(1)), true, done);
              }).error);
}

// A page behind HTTP Basic authentication (user "ada", password "lovelace"), with the desktop's
// keyring on a bus of the test's own.
class RememberedHttpLoginTest : public HostTest {
 protected:
  explicit RememberedHttpLoginTest(bool withSecretService = true) : desktop(withSecretService) {
    server.handle("/protected", [this](SoupServerMessage* m) {
      // Only the one exact header value gets the page. A request with no header or another value
      // gets a 401 with a Basic challenge, and the challenge's realm is what a remembered login is
      // stored under.
      const char* header =
          soup_message_headers_get_one(soup_server_message_get_request_headers(m), "Authorization");
      if (header && std::string(header) == "Basic YWRhOmxvdmVsYWNl") {
        TestHttpServer::respond(m, 200, "<p>secret</p>");
        return;
      }
      ++refusals;
      soup_message_headers_append(soup_server_message_get_response_headers(m), "WWW-Authenticate",
                                  "Basic realm=\"QuillRealm\"");
      TestHttpServer::respond(m, 401, "<p>no</p>");
    });
  }
  // Members of this class are destroyed before those of its base. Without the resets here, the
  // keyring client and the test keyring would be gone while the base's handlers still existed.
  ~RememberedHttpLoginTest() override {
    // The handler goes before the keyring it holds.
    dispatcher.reset();
    authentication.reset();
  }

  // As at the next start: a new host with a new keyring client on the same keyring.
  void restart(bool withKeyring = true) {
    for (const std::string& tileId : manager->tileIds())
      call("disposeWebView", Value::map({{"tileId", tileId}}));
    // Let go before the next line replaces the keyring client, because that assignment destroys
    // the old client the handler was using.
    authentication.reset();
    keyringClient = withKeyring ? std::make_unique<LoginKeyring>() : nullptr;
    keyring = keyringClient.get();
    rebuildHost();
    // The rebuilt host has a new manager, which does not know the keyring until it is told. With
    // no keyring wanted, the pointer passed is null.
    manager->setLoginKeyring(keyring);
    prompter.prompts.clear();
  }
  // Names no profile. The login remembered from such a tile is stored under profile "1", as the
  // first test below checks.
  void open(const std::string& tileId) {
    call("createWebView", Value::map({{"tileId", tileId}, {"url", server.url("/protected")}}));
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.port()); }

  TestKeyring desktop;
  std::unique_ptr<LoginKeyring> keyringClient;
  int refusals = 0;
};

TEST_F(RememberedHttpLoginTest, ARememberedLoginIsUsedWithoutAskingAtTheNextStart) {
  // Needed before the first use as well, since the keyring client is created only here and not in
  // the constructor.
  restart();
  prompter.answers = {LoginAnswer{"ada", "lovelace", true}};
  open("t");
  ASSERT_TRUE(waitForState("t", "finish"));
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_TRUE(prompter.prompts[0].offerRemember);
  EXPECT_FALSE(prompter.prompts[0].rememberByDefault) << "plain HTTP";
  // The page can finish loading before the keyring has stored the login, so the item is waited for
  // separately.
  ASSERT_TRUE(iterateUntil([&] { return desktop.items().size() == 1; }));
  const auto item = desktop.items().front();
  EXPECT_EQ(item.password, "lovelace");
  EXPECT_EQ(item.attributes.at("profile"), "1");
  EXPECT_EQ(item.attributes.at("kind"), "http");
  EXPECT_EQ(item.attributes.at("origin"), origin());
  EXPECT_EQ(item.attributes.at("user"), "ada");
  EXPECT_EQ(item.attributes.at("realm"), "QuillRealm");
  EXPECT_EQ(item.attributes.at("authScheme"), "HTTP Basic");

  restart();
  // The first load already left a "finish" event for the same tile id. Searching from here makes
  // sure that the second load is the one waited for.
  const std::size_t mark = events.size();
  open("t");
  ASSERT_TRUE(waitForState("t", "finish", mark));
  EXPECT_TRUE(prompter.prompts.empty()) << "used without asking";
  EXPECT_EQ(evaluate("t", "document.body.textContent"), "secret");

  // Another profile does not get it.
  call("createWebView",
       Value::map({{"tileId", "w"}, {"url", server.url("/protected")}, {"profileId", "2"}}));
  // An empty answer gives no login, so the server's refusal page is what gets loaded. The single
  // prompt shows that profile 2 was asked although profile 1 has a login saved for the same page.
  prompter.answers = {std::nullopt};
  ASSERT_TRUE(waitForState("w", "commit"));
  EXPECT_EQ(prompter.prompts.size(), 1u);

  // "Reset all data" removes the profile's logins from the keyring.
  bool cleared = false;
  manager->clearAllWebsiteData({ProfileId(1), ProfileId(2)}, [&] { cleared = true; });
  // Waits for the callback and the emptied keyring together, so the test does not depend on which
  // of the two comes first.
  ASSERT_TRUE(iterateUntil([&] { return cleared && desktop.items().empty(); }));
}

TEST_F(RememberedHttpLoginTest, ARefusedRememberedLoginIsAskedForAgainAndForgottenWithoutRemember) {
  restart();
  // A client of the test's own puts the item there, as if an earlier run had saved it. Origin,
  // user, realm and scheme are filled in just as the host would, so the host takes the item for
  // its own and tries it.
  LoginKeyring writer;
  std::optional<LoginKeyring::Result> stored;
  writer.store(
      SavedLogin{ProfileId(1), SavedLogin::kHttp, origin(), "ada", "QuillRealm", "HTTP Basic"},
      "stale", [&](LoginKeyring::Result r) { stored = r; });
  ASSERT_TRUE(iterateUntil([&] { return stored.has_value(); }));
  ASSERT_FALSE(stored->error);
  prompter.answers = {LoginAnswer{"ada", "lovelace", false}};
  open("t");
  ASSERT_TRUE(waitForState("t", "finish"));
  ASSERT_EQ(prompter.prompts.size(), 1u);
  // The first prompt already carries the title for a failed attempt, which shows that "stale" was
  // tried and refused before anyone was asked.
  EXPECT_EQ(prompter.prompts[0].title, "Authentication Failed");
  EXPECT_EQ(evaluate("t", "document.body.textContent"), "secret");
  ASSERT_TRUE(iterateUntil([&] { return desktop.items().empty(); }))
      << "answered without Remember, the refused login is forgotten";
}

TEST_F(RememberedHttpLoginTest, APrivateProfileNeitherUsesNorKeepsASavedLogin) {
  restart();
  // Comes after the restart, because the profiles have to be made known to the new host. The flag
  // after the name marks profile 3 as private.
  call(webview_method::kSetProfiles, SetProfilesArguments{{{ProfileId(1), "Personal", false, {}},
                                                           {ProfileId(3), "Private", true, {}}}}
                                         .encode());
  LoginKeyring writer;
  std::optional<LoginKeyring::Result> stored;
  // The item fits the page in every field, so only the profile being private can keep it from
  // being tried.
  writer.store(
      SavedLogin{ProfileId(3), SavedLogin::kHttp, origin(), "ada", "QuillRealm", "HTTP Basic"},
      "stale", [&](LoginKeyring::Result r) { stored = r; });
  ASSERT_TRUE(iterateUntil([&] { return stored.has_value(); }));
  ASSERT_FALSE(stored->error);

  // The answer asks to be remembered even though the prompt does not offer it, which tests that a
  // private profile's login is not kept in that case either.
  prompter.answers = {LoginAnswer{"ada", "lovelace", true}};
  call("createWebView",
       Value::map({{"tileId", "p"}, {"url", server.url("/protected")}, {"profileId", "3"}}));
  ASSERT_TRUE(waitForState("p", "finish"));
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_NE(prompter.prompts[0].title, "Authentication Failed") << "the saved login was not tried";
  EXPECT_FALSE(prompter.prompts[0].offerRemember);
  // A keyring round trip after the answer: the saved item is as it was.
  std::optional<LoginKeyring::Result> found;
  writer.find(SavedLoginQuery::ofProfile(ProfileId(3)), true,
              [&](LoginKeyring::Result r) { found = std::move(r); });
  ASSERT_TRUE(iterateUntil([&] { return found.has_value(); }));
  ASSERT_EQ(desktop.items().size(), 1u);
  // Had the typed login been kept, it would have replaced this password with "lovelace", since all
  // the identifying fields are the same.
  EXPECT_EQ(desktop.items().front().password, "stale");
}

// The settings' list reads each profile's logins through the channel, without a password, and
// deletes one or all of a profile's.
TEST_F(RememberedHttpLoginTest, TheSettingsListAndDeleteAProfilesLoginsWithoutTheirPasswords) {
  restart();
  LoginKeyring writer;
  const SavedLogin logins[] = {
      {ProfileId(1), SavedLogin::kForm, "https://a.test:443", "ada", "", ""},
      {ProfileId(1), SavedLogin::kHttp, "http://b.test:80", "bo", "Staff", "HTTP Basic"},
      {ProfileId(2), SavedLogin::kForm, "https://a.test:443", "cy", "", ""},
  };
  for (const SavedLogin& login : logins) {
    std::optional<LoginKeyring::Result> stored;
    // Passwords become "pw-ada", "pw-bo" and "pw-cy", so a search for "pw-" in the raw answer
    // finds any of them that leaked into the channel.
    writer.store(login, "pw-" + login.user, [&](LoginKeyring::Result r) { stored = r; });
    ASSERT_TRUE(iterateUntil([&] { return stored.has_value(); }));
  }
  const MethodResponse raw =
      call("listSavedLogins", ListSavedLoginsArguments{ProfileId(1)}.encode());
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(raw));
  const std::string wire = std::get<MethodSuccess>(raw).result.toText();
  EXPECT_EQ(wire.find("pw-"), std::string::npos) << "no password on the channel: " << wire;

  WebViewHost app(channel.appEnd(), loop);
  SavedLoginsList list(app);
  auto loading = list.load({1, 2});
  ASSERT_TRUE(iterateUntil([&] { return list.loaded(); }));
  EXPECT_EQ(list.error(), "");
  // The expected order is not the order of storing: "ada" was stored before "bo" but is listed
  // after it. An entry holds the kind, origin and user, and leaves out the realm.
  EXPECT_EQ(list.logins(1), (std::vector<SavedLoginEntry>{{"http", "http://b.test:80", "bo"},
                                                          {"form", "https://a.test:443", "ada"}}));
  EXPECT_EQ(list.logins(2), (std::vector<SavedLoginEntry>{{"form", "https://a.test:443", "cy"}}));

  std::size_t changes = 0;
  // Added after loading, so the count covers the removals alone: one change for each.
  list.addListener([&] { ++changes; });
  auto removingOne = list.remove(1, SavedLoginEntry{"form", "https://a.test:443", "ada"});
  ASSERT_TRUE(iterateUntil([&] { return changes == 1; }));
  EXPECT_EQ(list.logins(1).size(), 1u);
  EXPECT_EQ(desktop.items().size(), 2u) << "only that login went";
  // Without an entry, the whole profile's logins are removed. Of the three stored, "ada" went
  // before and "cy" goes now, so only "bo" is left.
  auto removingAll = list.remove(2, std::nullopt);
  ASSERT_TRUE(iterateUntil([&] { return changes == 2; }));
  EXPECT_TRUE(list.logins(2).empty());
  const auto left = desktop.items();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].attributes.at("user"), "bo");
}

// The same fixture on a desktop without a secret service. A keyring client is still created at the
// restart, but its operations fail.
class NoKeyringHttpLoginTest : public RememberedHttpLoginTest {
 protected:
  NoKeyringHttpLoginTest() : RememberedHttpLoginTest(false) {}
};

TEST_F(NoKeyringHttpLoginTest, ThePromptSaysOnceThatLoginsCannotBeSaved) {
  restart();
  // The login is still accepted for this load, so a missing keyring stops only the remembering and
  // not the signing in.
  prompter.answers = {LoginAnswer{"ada", "lovelace", true}};
  open("t");
  ASSERT_TRUE(waitForState("t", "finish"));
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_FALSE(prompter.prompts[0].offerRemember);
  EXPECT_NE(prompter.prompts[0].text.find("Logins cannot be saved"), std::string::npos);

  call("createWebView",
       Value::map({{"tileId", "w"}, {"url", server.url("/protected")}, {"profileId", "2"}}));
  prompter.answers = {std::nullopt};
  ASSERT_TRUE(waitForState("w", "commit"));
  ASSERT_EQ(prompter.prompts.size(), 2u);
  // The whole text is compared, so the notice must be gone from the second prompt even though it
  // belongs to another tile and profile.
  EXPECT_EQ(prompter.prompts[1].text, "Realm: QuillRealm") << "said once";
}

}  // namespace
}  // namespace quill
