/*
 * Loads pages from a local HTTP server and from addresses that fail, and checks which load states
 * and errors the host reports to the app, and in what order. Each test opens a tile by a method
 * call and then waits for matching entries in the shared list events; where a tile loads more than
 * once, the list's size is taken first so that older entries don't match. The time-out tests
 * change timeouts and rebuild the host before they open their tile. The last test needs no host:
 * it hands GLib and WebKit errors straight to the mapping functions.
 */
#include <algorithm>

#include "host/navigation_error.h"
#include "host_fixture.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::TestHttpServer;

// Takes its own copy, removes every urlChanged and keeps the order of the rest, so that tests can
// compare the load steps without fixing where address changes fall among them.
std::vector<std::string> withoutUrlChanged(std::vector<std::string> states) {
  std::erase(states, "urlChanged");
  return states;
}

class NavigationReportingTest : public HostTest {
 protected:
  NavigationReportingTest() {
    server.handle("/page", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<html><head><title>Page</title></head><body>page</body></html>");
    });
    server.handle("/missing-page",
                  [](SoupServerMessage* m) { TestHttpServer::respond(m, 404, "<p>gone</p>"); });
    // The target is built when the request comes, from the server's own address, which is why the
    // handler captures this.
    server.handle("/redirect", [this](SoupServerMessage* m) {
      soup_server_message_set_redirect(m, 302, server.url("/page").c_str());
    });
  }

  // Waits for the tile's first navigationError at or after from. If none comes it returns an empty
  // Value, so callers can check isMap() before they read fields.
  Value errorFor(const std::string& tileId, std::size_t from = 0) {
    auto error = waitForEvent(
        [&](const MethodCall& e) {
          return e.method == "navigationError" && e.arguments.stringOr("tileId") == tileId;
        },
        from);
    return error ? error->arguments : Value();
  }
};

TEST_F(NavigationReportingTest, NormalLoadReportsEveryStepInOrder) {
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(
      call("createWebView",
           Value::map({{"tileId", "t1"}, {"url", server.url("/page")}, {"profileId", "1"}}))));
  ASSERT_TRUE(waitForState("t1", "finish"));
  // Equality with the full list fails on a missing, repeated or misplaced step alike.
  EXPECT_EQ(withoutUrlChanged(statesOf("t1")),
            (std::vector<std::string>{"start", "provisional", "response", "commit", "finish"}));
  // The event is already in the list; waitForState is used here to fetch its arguments.
  const auto response = waitForState("t1", "response");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->arguments["status"], Value(200));
  EXPECT_EQ(response->arguments.stringOr("url"), server.url("/page"));
  const auto start = waitForState("t1", "start");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->arguments.stringOr("url"), server.url("/page")) << "as the app sent it";
  // "Mozilla/5.0 (" is 13 characters long, so the platform name begins at index 13.
  EXPECT_EQ(evaluate("t1", "navigator.userAgent").find("Macintosh"), 13u);
}

TEST_F(NavigationReportingTest, NotFoundRedirectAndSameDocumentChanges) {
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/missing-page")}}));
  auto response = waitForState("t", "response");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->arguments["status"], Value(404));
  // A 404 is still an answer with a page, so the load ends in finish and not in an error.
  ASSERT_TRUE(waitForState("t", "finish"));

  std::size_t mark = events.size();
  call("navigate", Value::map({{"tileId", "t"}, {"url", server.url("/redirect")}}));
  ASSERT_TRUE(waitForState("t", "finish", mark));
  response = waitForState("t", "response", mark);
  ASSERT_TRUE(response);
  // The app hears of the final address, not of /redirect.
  EXPECT_EQ(response->arguments.stringOr("url"), server.url("/page"));
  // The redirect adds no steps: one start and one response cover both requests.
  EXPECT_EQ(withoutUrlChanged(statesOf("t", mark)),
            (std::vector<std::string>{"start", "provisional", "response", "commit", "finish"}));

  mark = events.size();
  evaluate("t", "history.pushState({}, '', '/pushed'); 'ok'");
  const auto pushed = waitForState("t", "urlChanged", mark);
  ASSERT_TRUE(pushed);
  // pushState changes the address without loading anything, so no load step may appear next to
  // urlChanged.
  EXPECT_EQ(statesOf("t", mark), std::vector<std::string>{"urlChanged"});
  EXPECT_EQ(pushed->arguments.stringOr("url"), server.url("/pushed"));
}

TEST_F(NavigationReportingTest, FailuresCarryTheAppsErrorCodes) {
  struct Case {
    const char* what;
    std::string url;
    // Every code that is acceptable. An unknown host has three, because the answer depends on the
    // machine's network: name not found, offline, or a temporary resolver failure.
    std::vector<std::int64_t> codes;
    const char* domain;
  } cases[] = {
      {"unknown host", "http://no-such-host.invalid/", {-1003, -1009, -1006}, "NSURLErrorDomain"},
      {"refused", "http://127.0.0.1:9/", {-1004}, "NSURLErrorDomain"},  // replaced below
      {"unsupported scheme", "foo://x", {-1002}, "NSURLErrorDomain"},
      {"restricted port", "http://127.0.0.1:1/", {103}, "WebKitErrorDomain"},
  };
  // A port that refuses: bind and release one.
  {
    // The server lives only to the end of this block, so its port is closed before the loads
    // begin. The index 1 ties this to the place of "refused" in the table.
    TestHttpServer released;
    cases[1].url = released.url("/");
  }
  int index = 0;
  for (const Case& c : cases) {
    // Each failure gets its own tile, fail-0 to fail-3, so errorFor can't pick up the error of an
    // earlier case.
    const std::string tile = "fail-" + std::to_string(index++);
    call("createWebView", Value::map({{"tileId", tile}, {"url", c.url}}));
    const Value error = errorFor(tile);
    ASSERT_TRUE(error.isMap()) << c.what;
    EXPECT_EQ(error.stringOr("domain"), c.domain) << c.what;
    EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), error["code"].asInt()), c.codes.end())
        << c.what << ": " << error["code"].toText() << " " << error.stringOr("message");
    // Compares only the first four characters, "http" or "foo:", so the rest of the address may be
    // written differently.
    EXPECT_EQ(error.stringOr("failingUrl").substr(0, 4), c.url.substr(0, 4)) << c.what;
    EXPECT_FALSE(error.stringOr("message").empty()) << c.what;
  }
  // A fixed time only to show that no finish follows the last failure either.
  testing::iterateUntil([] { return false; }, std::chrono::milliseconds(200));
  // Looks at all events of the test, so it covers all four tiles.
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const MethodCall& e) {
    return e.method == "navigationEvent" && e.arguments.stringOr("state") == "finish";
  })) << "no finish after a failure";
}

TEST_F(NavigationReportingTest, SilentServerTimesOutWithoutStoppingTheLoad) {
  timeouts.navigation = std::chrono::milliseconds(300);
  // Done before the tile is created, so that the load runs under the new time-out.
  rebuildHost();
  std::vector<SoupServerMessage*> held;
  server.handle("/slow", [&](SoupServerMessage* m) {
    // A paused message gets no answer until it is unpaused, so the page sees a server that accepts
    // the request and stays silent. The message is kept in held so that the test can answer it
    // later.
    soup_server_message_pause(m);
    held.push_back(m);
  });
  call("createWebView", Value::map({{"tileId", "slow"}, {"url", server.url("/slow")}}));
  const Value error = errorFor("slow");
  ASSERT_TRUE(error.isMap());
  // url is copied from the error itself, so its value isn't checked here; all other fields are,
  // and an extra key would fail.
  EXPECT_EQ(error, Value::map({{"tileId", "slow"},
                               {"url", error["url"]},
                               {"failingUrl", ""},
                               {"domain", "NSURLErrorDomain"},
                               {"code", -1001},
                               {"message", "Navigation timed out"}}));
  // The time-out counts from the start of the load, which may be before the request is here.
  ASSERT_TRUE(testing::iterateUntil([&] { return !held.empty(); }));
  // A single request shows that the time-out didn't make the host ask again.
  ASSERT_EQ(held.size(), 1u);
  // The answer is filled in first and released by the unpause after it.
  TestHttpServer::respond(held[0], 200, "<p>late</p>");
  soup_server_message_unpause(held[0]);
  EXPECT_TRUE(waitForState("slow", "finish")) << "the late answer still loads";
}

TEST_F(NavigationReportingTest, RequestTimeoutStopsAndReportsOnce) {
  // Far longer than the test runs, so only the 400 ms request limit can fire. Both limits report
  // -1001, and the message tells which one it was.
  timeouts.navigation = std::chrono::milliseconds(60000);
  timeouts.request = std::chrono::milliseconds(400);
  rebuildHost();
  server.handle("/never", [](SoupServerMessage* m) { soup_server_message_pause(m); });
  call("createWebView", Value::map({{"tileId", "never"}, {"url", server.url("/never")}}));
  const Value error = errorFor("never");
  EXPECT_EQ(error["code"], Value(-1001));
  EXPECT_EQ(error.stringOr("message"), "The request timed out.");
  // A fixed time only to show that no second report comes.
  testing::iterateUntil([] { return false; }, std::chrono::milliseconds(500));
  const auto states = statesOf("never");
  // Counts the error among the tile's load states, as a second report would show up there.
  EXPECT_EQ(std::count(states.begin(), states.end(), "error"), 1);
}

TEST(NavigationErrorMapping, GlibAndWebKitErrorsMapToTheAppsCodes) {
  struct Case {
    GQuark domain;
    int code;
    // The flags can change the code for the same error: a host not found gives -1003, but -1009
    // when offline, and a cancelled load gives -999, but -1001 when a time-out cancelled it.
    bool offline;
    bool timedOut;
    std::int64_t expected;
  } cases[] = {
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, false, false, -1003},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true, false, -1009},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, false, false, -1006},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, false, false, -1006},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, false, false, -1004},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, true, false, -1009},
      {G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, false, false, -1005},
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, false, false, -1100},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false, false, -999},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false, true, -1001},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, false, false, -1002},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, false, false, -1202},
      {G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, false, false, -1200},
  };
  for (const Case& c : cases) {
    // The test owns the error and frees it at the end of each round, after the checks.
    GError* error = g_error_new_literal(c.domain, c.code, "message");
    const NavigationErrorInfo info = mapLoadError(error, c.offline, c.timedOut);
    EXPECT_EQ(info.domain, "NSURLErrorDomain") << g_quark_to_string(c.domain) << " " << c.code;
    EXPECT_EQ(info.code, c.expected) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
  // Certificate flags go through a function of their own: an expired certificate gives -1201,
  // while the general certificate error in the table gives -1202.
  EXPECT_EQ(mapTlsErrors(G_TLS_CERTIFICATE_EXPIRED, "x").code, -1201);
  EXPECT_TRUE(isRestrictedPort(6000));
  EXPECT_FALSE(isRestrictedPort(8080));
}

}  // namespace
}  // namespace quill
