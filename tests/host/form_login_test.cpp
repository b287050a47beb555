/*
 * Exercises the saving and filling of web logins with real pages, a keyring on a test bus and a
 * keeper attached to the view manager. A page's form is submitted by script or by a real key
 * press; the server records the body, and the keeper may then ask its question, whose answer leads
 * to the keyring or to the never-save list. In the other direction, logins are stored first and
 * the page is then asked what it can see of them. Most steps finish asynchronously, so the tests
 * poll for a result before checking it.
 */
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utils/files.h"
#include "host/form_login_keeper.h"
#include "host/login_keyring.h"
#include "host/never_save_logins.h"
#include "host_fixture.h"
#include "test_keyring.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::iterateUntil;
using testing::TestHttpServer;
using testing::TestKeyring;

// Login forms of the test server's own, a real keyring on a bus of the test's own, and the
// host's login-form keeper on every view.
class FormLoginTest : public HostTest {
 protected:
  // The keeper is made last, from the view manager and the fixture's own keyring and never-save
  // list, and is then handed to the manager as a plain pointer: the fixture stays its owner.
  FormLoginTest() {
    server.handle("/login", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, loginPage("/done"));
    });
    server.handle("/login-elsewhere", [this](SoupServerMessage* m) {
      // Posts to the same server under another name: another origin.
      TestHttpServer::respond(
          m, 200, loginPage("http://localhost:" + std::to_string(server.port()) + "/done"));
    });
    server.handle("/done", [this](SoupServerMessage* m) {
      // Bodies are appended in order of arrival, so a test can wait for the count to grow and then
      // read the last one. A request without data is kept as an empty string.
      SoupMessageBody* body = soup_server_message_get_request_body(m);
      bodies.emplace_back(body->data ? std::string(body->data, body->length) : "");
      TestHttpServer::respond(m, 200, "<p>signed in</p>");
    });
    keeper = std::make_unique<FormLoginKeeper>(*manager, loop, &keyring, neverSave);
    manager->setFormLogins(keeper.get());
  }
  ~FormLoginTest() override {
    // The views go first, while the keeper they work with still exists; only then is it destroyed.
    for (const std::string& tileId : manager->tileIds())
      call("disposeWebView", Value::map({{"tileId", tileId}}));
    keeper.reset();
  }

  // The page's own script records every password it could read and what it finds of the
  // form world's offer.
  static std::string loginPage(const std::string& action) {
    return "<form id=f method=post action='" + action +
           "'><input id=u name=user><input id=p type=password name=pw>"
           "<input type=submit id=go></form><script>"
           "window.seen = ''; setInterval(() => { const v = document.getElementById('p').value;"
           "  if (v) window.seen = v; }, 5);"
           "document.getElementById('f').addEventListener('submit', () => {"
           "  window.atSubmit = document.getElementById('p').value; });"
           "</script>";
  }
  // Spelled with the numeric address. The same server under the name localhost is a different
  // origin, which the page at /login-elsewhere relies on.
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.port()); }
  WebKitWebView* view(const std::string& tileId) const { return manager->webView(tileId); }
  // A fatal assertion in a helper like this one leaves only the helper, not the test that called
  // it.
  void open(const std::string& tileId, const std::string& path) {
    const std::size_t mark = events.size();
    embed(tileId, server.url(path));
    ASSERT_TRUE(waitForState(tileId, "finish", mark));
  }
  // Loads the tile's next page.
  void load(const std::string& tileId, const std::string& path) {
    const std::size_t mark = events.size();
    call("navigate", Value::map({{"tileId", tileId}, {"url", server.url(path)}}));
    ASSERT_TRUE(waitForEvent(
        [&](const MethodCall& e) {
          // The address is compared too, so a late finish of another page in the tile does not
          // count.
          return e.method == "navigationEvent" && e.arguments.stringOr("state") == "finish" &&
                 e.arguments.stringOr("url") == server.url(path);
        },
        mark));
  }
  // The page's own script fills the form and submits it.
  void submit(const std::string& tileId, const std::string& user, const std::string& password) {
    // requestSubmit() fires the form's submit event, which a plain submit() would skip. The values
    // go into quoted JavaScript strings as they are, so they must not contain quotes or
    // backslashes.
    evaluate(tileId, "document.getElementById('u').value = '" + user +
                         "'; document.getElementById('p').value = '" + password +
                         "'; document.getElementById('f').requestSubmit(); ''");
  }
  // Presses the named button of the tile's question and returns once the question is gone. There
  // has to be a question already, so callers wait for one first.
  void answer(const std::string& tileId, const std::string& label) {
    HostTileQuestion* question = keeper->question(view(tileId));
    ASSERT_NE(question, nullptr);
    // The button is not pressed until the question reports itself settled.
    ASSERT_TRUE(iterateUntil([&] { return question->settled(); }));
    ASSERT_NE(question->button(label), nullptr) << label;
    question->button(label)->activate();
    // The keeper is asked again instead of using the old pointer, since the answered question may
    // no longer exist.
    ASSERT_TRUE(iterateUntil([&] { return keeper->question(view(tileId)) == nullptr; }));
  }
  // Puts a login into the keyring through a client of its own, so the keeper's client has to find
  // it there. The optional doubles as the sign that the reply has come, and the writer stays alive
  // until then.
  void store(const std::string& siteOrigin, const std::string& user, const std::string& password) {
    LoginKeyring writer;
    std::optional<LoginKeyring::Result> stored;
    writer.store(SavedLogin{ProfileId(1), SavedLogin::kForm, siteOrigin, user, "", ""}, password,
                 [&](LoginKeyring::Result r) { stored = r; });
    ASSERT_TRUE(iterateUntil([&] { return stored.has_value(); }));
    ASSERT_FALSE(stored->error);
  }
  std::vector<TestKeyring::Item> formItems() const {
    auto items = desktop.items();
    // Keeps only the items whose kind is "form". at() throws for an item without that attribute,
    // so items are expected to carry it.
    std::erase_if(items, [](const auto& item) { return item.attributes.at("kind") != "form"; });
    return items;
  }

  // Declared ahead of the keyring client, so it is built before the client and destroyed after it.
  TestKeyring desktop;
  LoginKeyring keyring;
  NeverSaveLogins neverSave{home.home() +
                            "/.config/com.larkspire.quillbrowser/login-never-save.json"};
  // Declared after the keyring and the never-save list it is built from, so they outlive it.
  std::unique_ptr<FormLoginKeeper> keeper;
  std::vector<std::string> bodies;
};

// Takes one tile through the three answers in turn. The stored login left by one step is what
// makes the next submission an update and not a first save.
TEST_F(FormLoginTest, ASubmittedLoginIsOfferedForSavingUpdatingOrNeverAgain) {
  open("t", "/login");
  submit("t", "ada", "s3cret");
  ASSERT_TRUE(iterateUntil([&] { return keeper->question(view("t")) != nullptr; }));
  HostTileQuestion* question = keeper->question(view("t"));
  EXPECT_EQ(std::string(question->message()->get_text()),
            "Save the password for ada on " + origin() + "?");
  EXPECT_EQ(std::string(question->detail()->get_text()), "In profile 1");
  EXPECT_TRUE(formItems().empty()) << "nothing is stored before the answer";
  answer("t", "Save");
  ASSERT_TRUE(iterateUntil([&] { return formItems().size() == 1; }));
  const auto saved = formItems().front();
  EXPECT_EQ(saved.password, "s3cret");
  EXPECT_EQ(saved.attributes.at("origin"), origin());
  EXPECT_EQ(saved.attributes.at("user"), "ada");
  EXPECT_EQ(saved.attributes.at("profile"), "1");

  // A changed password is offered as an update.
  load("t", "/login");
  submit("t", "ada", "n3w");
  ASSERT_TRUE(iterateUntil([&] { return keeper->question(view("t")) != nullptr; }));
  EXPECT_EQ(std::string(keeper->question(view("t"))->message()->get_text()),
            "Update the password for ada on " + origin() + "?");
  answer("t", "Update");
  // A single item with the new password means that the entry was replaced, not joined by a second
  // one.
  ASSERT_TRUE(iterateUntil([&] {
    auto items = formItems();
    return items.size() == 1 && items.front().password == "n3w";
  }));

  // Another user: "Never for this site" is remembered in the app's own file, without secrets.
  load("t", "/login");
  submit("t", "bo", "other");
  ASSERT_TRUE(iterateUntil([&] { return keeper->question(view("t")) != nullptr; }));
  answer("t", "Never for this site");
  ASSERT_TRUE(iterateUntil([&] { return fileExists(neverSave.path()); }));
  const std::string file = readFileIfExists(neverSave.path()).value_or("");
  EXPECT_NE(file.find(origin()), std::string::npos);
  EXPECT_EQ(file.find("other"), std::string::npos);
  // Neither the password nor the user name may be in the file: the refusal is kept by profile and
  // site.
  EXPECT_EQ(file.find("bo"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(neverSave.path().c_str(), &info), 0);
  // The mask drops the file type bits from the mode; 0600 leaves reading and writing to the owner
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A second object on the same path has nothing in memory, so its answer has to come from the
  // file.
  EXPECT_TRUE(NeverSaveLogins(neverSave.path()).contains(ProfileId(1), origin()))
      << "read back at the next start";
  const std::size_t before = bodies.size();
  load("t", "/login");
  // A user not seen before, to show that the refusal covers the whole site and not just the name
  // it was given for.
  submit("t", "cy", "third");
  ASSERT_TRUE(iterateUntil([&] { return bodies.size() == before + 1; }));
  ASSERT_TRUE(waitForState("t", "finish"));
  EXPECT_EQ(keeper->question(view("t")), nullptr);
  EXPECT_EQ(formItems().size(), 1u);
}

TEST_F(FormLoginTest, TheSavedLoginIsFilledOnlyForItsOriginAndThePageReadsNoPasswordBeforeSubmit) {
  store(origin(), "ada", "s3cret");
  // Same host and port but another scheme, so another origin: this login must not be offered on
  // the http page.
  store("https://127.0.0.1:" + std::to_string(server.port()), "eve", "https-only");
  // Neither a form posting to another origin nor the same host over https gets a login; the
  // tile opened after them is filled, so by then they would have been too.
  open("elsewhere", "/login-elsewhere");
  open("t", "/login");
  ASSERT_TRUE(
      iterateUntil([&] { return evaluate("t", "document.getElementById('u').value") == "ada"; }));
  EXPECT_EQ(evaluate("elsewhere", "document.getElementById('u').value"), "");
  // The page's script samples the password field every 5 ms, so an empty value here means that it
  // caught no password while the user name was being filled in.
  EXPECT_EQ(evaluate("t", "String(window.seen)"), "") << "the page read no password";
  EXPECT_EQ(evaluate("t", "typeof window.__quillOffer"), "undefined")
      << "the page cannot reach the form world";
  EXPECT_EQ(evaluate("t", "document.getElementById('p').value"), "");

  // A submission the page starts itself gets no password.
  const std::size_t before = bodies.size();
  // Started by script with no user action, so the request goes out with whatever the page itself
  // can see in the field.
  evaluate("t", "document.getElementById('f').requestSubmit(); ''");
  ASSERT_TRUE(iterateUntil([&] { return bodies.size() == before + 1; }));
  EXPECT_EQ(bodies.back().find("s3cret"), std::string::npos) << bodies.back();

  // The user's own Enter in the form submits the saved password.
  load("t", "/login");
  ASSERT_TRUE(
      iterateUntil([&] { return evaluate("t", "document.getElementById('u').value") == "ada"; }));
  // Both focuses are needed: the widget must have the keyboard for the key press to reach the
  // view, and the field must have it for Enter to submit the form.
  gtk_widget_grab_focus(GTK_WIDGET(view("t")));
  evaluate("t", "document.getElementById('u').focus(); ''");
  ASSERT_TRUE(testing::xdotool({"key", "Return"}));
  // Two more than the earlier count: the script's submission and the one from the key press.
  ASSERT_TRUE(iterateUntil([&] { return bodies.size() == before + 2; }));
  // The whole body is compared. The submit button has no name, so it adds nothing to the two
  // fields.
  EXPECT_EQ(bodies.back(), "user=ada&pw=s3cret");
  EXPECT_EQ(keeper->question(view("t")), nullptr) << "the saved password needs no question";
}

// With two logins for one origin neither is filled in by itself; the choice is made from the list
// by position.
TEST_F(FormLoginTest, SeveralSavedLoginsArePickedFromAListUnderTheUserName) {
  store(origin(), "ada", "one");
  store(origin(), "bo", "two");
  open("t", "/login");
  ASSERT_TRUE(waitForState("t", "finish"));
  // The list shows when the user-name field takes the focus.
  gtk_widget_grab_focus(GTK_WIDGET(view("t")));
  evaluate("t", "document.getElementById('u').focus(); ''");
  ASSERT_TRUE(iterateUntil([&] { return keeper->pickListUsers(view("t")).size() == 2; }));
  auto users = keeper->pickListUsers(view("t"));
  std::sort(users.begin(), users.end());
  EXPECT_EQ(users, (std::vector<std::string>{"ada", "bo"}));
  // choose() takes an index into the keeper's own order, so the position of "bo" is looked up in
  // an unsorted copy. An index from the sorted list could pick the other user.
  const auto unsorted = keeper->pickListUsers(view("t"));
  const std::size_t bo = static_cast<std::size_t>(
      std::find(unsorted.begin(), unsorted.end(), "bo") - unsorted.begin());
  keeper->choose(view("t"), bo);
  ASSERT_TRUE(
      iterateUntil([&] { return evaluate("t", "document.getElementById('u').value") == "bo"; }));
  // Choosing from the list keeps the same rule as automatic filling: the name appears in the page,
  // the password does not.
  EXPECT_EQ(evaluate("t", "String(window.seen)"), "");
  // The list has to close once a login is chosen, which shows as no users left in it.
  ASSERT_TRUE(iterateUntil([&] { return keeper->pickListUsers(view("t")).empty(); }));
}

}  // namespace
}  // namespace quill
