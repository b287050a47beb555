/*
 * Checks that a profile's proxy and privacy settings govern the traffic and storage of its tiles.
 * Pages are loaded through local HTTP and SOCKS proxies under host names that those proxies map to
 * the test server, and the requests are then compared on both sides: what each proxy saw and what
 * the server received. For privacy, pages store a cookie and a local storage item with
 * recognisable texts, and the files under the test's home directory are searched for them.
 * Profiles must be set before a tile is opened in them, and later changes are made while tiles are
 * open.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/channel/webview_calls.h"
#include "base/channel/webview_events.h"
#include "host/profile_sessions.h"
#include "host_fixture.h"
#include "test_proxy.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::TestHttpServer;
using testing::TestProxy;

// Names only the test's proxies resolve: a page of one loads only through its proxy.
constexpr const char* kHttpProxiedName = "through-http.quill.test";
constexpr const char* kSocksProxiedName = "through-socks.quill.test";

// An empty list contains nothing, so a check that a text is absent also passes when no request was
// made at all. Pair it with a check that some request did arrive.
bool anyContains(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

// Every file under the directory that holds the text.
std::vector<std::string> filesHolding(const std::string& directory, const std::string& text) {
  // A directory that cannot be opened gives an empty result through `error` instead of an
  // exception. Files are read whole as raw bytes, so a text inside a database is found as long as
  // it is stored in plain form.
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    if (content.str().find(text) != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

class ProfileNetworkTest : public HostTest {
 protected:
  ProfileNetworkTest() {
    for (const char* page : {"/page", "/other"}) {
      // Notes one entry per request, with "" for a request without the proxy's header, so the
      // length of the list is also the number of requests. The image in the page makes each load
      // cause a second request, which must take the same route.
      server.handle(page, [this, page](SoupServerMessage* m) {
        const char* via = soup_message_headers_get_one(soup_server_message_get_request_headers(m),
                                                       TestProxy::kViaHeader);
        viaByPath[page].push_back(via ? via : "");
        TestHttpServer::respond(m, 200, "<img src='/image'><p>page</p>");
      });
    }
    server.handle("/image", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "GIF89a", "image/gif");
    });
    // The name is copied into the handler, which runs long after the loop has ended. It also goes
    // into the stored texts, for example "private-cookie" and "private-storage", so that a hit on
    // disk tells whose data it is.
    for (const std::string who : {"private", "kept"}) {
      server.handle("/" + who, [who](SoupServerMessage* m) {
        // Max-Age makes the cookie outlast the session. A cookie without it need not be written to
        // disk even in a kept profile, and the search for it would show nothing.
        soup_message_headers_append(soup_server_message_get_response_headers(m), "Set-Cookie",
                                    ("c=" + who + "-cookie; Max-Age=3600; Path=/").c_str());
        TestHttpServer::respond(
            m, 200, "<script>localStorage.setItem('s', '" + who + "-storage')</script>");
      });
    }
  }

  void setProfiles(std::vector<ProfileName> profiles) {
    call(webview_method::kSetProfiles, SetProfilesArguments{std::move(profiles)}.encode());
  }

  // Does not wait for the load, because some tests expect it to fail. The caller waits for
  // "finish" or for the error.
  void open(const std::string& tileId, const std::string& url, int profileId) {
    CreateWebViewArguments creation;
    creation.tileId = tileId;
    creation.url = url;
    creation.profileId = ProfileId(profileId);
    call(webview_method::kCreateWebView, creation.encode());
  }

  // Puts the proxied name in front of the test server's own port: the name gets a request to the
  // right proxy, and the port then leads on to the server.
  std::string urlAt(const std::string& name, const std::string& path) const {
    return "http://" + name + ":" + std::to_string(server.port()) + path;
  }

  // Searches the events from the beginning, so an earlier error of the same tile would be found
  // first. Use a new tile id for each load that is to fail. Empty when no error comes in time.
  std::optional<NavigationError> waitForError(const std::string& tileId) {
    const auto event = waitForEvent([&](const MethodCall& e) {
      return e.method == webview_event::kNavigationError &&
             e.arguments.stringOr("tileId") == tileId;
    });
    if (!event) return std::nullopt;
    return NavigationError::decode(event->arguments);
  }

  std::map<std::string, std::vector<std::string>> viaByPath;
};

TEST_F(ProfileNetworkTest, TwoProfilesSideBySideEachSendEveryRequestThroughTheirOwnProxy) {
  TestProxy http(TestProxy::Kind::http, {{kHttpProxiedName, "127.0.0.1"}});
  TestProxy socks(TestProxy::Kind::socks5, {{kSocksProxiedName, "127.0.0.1"}});
  setProfiles({{ProfileId(1), "Personal", false, ProxyRoute::parse(http.uri())},
               {ProfileId(2), "Work", false, ProxyRoute::parse(socks.uri())}});
  open("a", urlAt(kHttpProxiedName, "/page"), 1);
  open("b", urlAt(kSocksProxiedName, "/other"), 2);
  ASSERT_TRUE(waitForState("a", "finish"));
  ASSERT_TRUE(waitForState("b", "finish"));
  // Each of the two pages requests the image once. Waiting for both means that the lists read
  // below include these requests as well as the pages.
  ASSERT_TRUE(testing::iterateUntil([&] { return server.requestCount("/image") == 2; }));

  const std::string port = std::to_string(server.port());
  const std::vector<std::string> viaHttp = http.requests();
  // An HTTP proxy is given the full address in the request line, so page and image can be told
  // apart here. A SOCKS proxy is only told the host and port to connect to, so the check on it
  // below can go no further than those.
  EXPECT_TRUE(anyContains(viaHttp, "GET " + urlAt(kHttpProxiedName, "/page")));
  EXPECT_TRUE(anyContains(viaHttp, "GET " + urlAt(kHttpProxiedName, "/image")));
  EXPECT_FALSE(anyContains(viaHttp, kSocksProxiedName));
  const std::vector<std::string> viaSocks = socks.requests();
  EXPECT_TRUE(anyContains(viaSocks, std::string(kSocksProxiedName) + ":" + port));
  EXPECT_FALSE(anyContains(viaSocks, kHttpProxiedName));
  // The SOCKS profile's names were resolved by its proxy, never looked up by the browser.
  for (const std::string& name : socks.resolvedNames()) EXPECT_EQ(name, kSocksProxiedName);
  EXPECT_FALSE(socks.resolvedNames().empty());
  // What the server saw: the HTTP proxy's header on its profile's page only.
  EXPECT_EQ(viaByPath["/page"], std::vector<std::string>{TestProxy::kViaValue});
  EXPECT_EQ(viaByPath["/other"], std::vector<std::string>{""});
  // The views go while their proxies still stand: the proxies are locals of this test and end with
  // its body, before the fixture is torn down.
  call(webview_method::kDisposeWebView, TileArguments{"a"}.encode());
  call(webview_method::kDisposeWebView, TileArguments{"b"}.encode());
}

TEST_F(ProfileNetworkTest, ARouteChangedInTheSettingsTakesTheLiveSessionAlong) {
  // Both proxies resolve the same name, so the page would load through either. Only their request
  // lists show which one was used.
  TestProxy first(TestProxy::Kind::http, {{kHttpProxiedName, "127.0.0.1"}});
  TestProxy second(TestProxy::Kind::socks5, {{kHttpProxiedName, "127.0.0.1"}});
  setProfiles({{ProfileId(1), "Personal", false, ProxyRoute::parse(first.uri())}});
  open("t", urlAt(kHttpProxiedName, "/page"), 1);
  ASSERT_TRUE(waitForState("t", "finish"));
  // The same profile id with another route, given while the tile's view is open. The tile is not
  // created again: the navigation that follows must already use the new proxy.
  setProfiles({{ProfileId(1), "Personal", false, ProxyRoute::parse(second.uri())}});
  // Taken before navigating, so that the "finish" of the first load does not count for the second.
  const std::size_t mark = events.size();
  call(webview_method::kNavigate,
       NavigateArguments{"t", urlAt(kHttpProxiedName, "/other")}.encode());
  ASSERT_TRUE(waitForState("t", "finish", mark));
  EXPECT_FALSE(anyContains(first.requests(), "/other"));
  EXPECT_FALSE(second.requests().empty());
  call(webview_method::kDisposeWebView, TileArguments{"t"}.encode());
}

TEST_F(ProfileNetworkTest, AProxyThatIsDownFailsTheLoadAndNothingGoesDirectly) {
  int closedPort = 0;
  {
    // The proxy lives only for this block: it takes a free port and gives it up again, which
    // leaves a port where nothing is expected to listen.
    TestProxy gone(TestProxy::Kind::http, {});
    closedPort = gone.port();
  }
  const std::string downProxy = "http://127.0.0.1:" + std::to_string(closedPort);
  struct Case {
    const char* name;
    ProxyRoute route;
  };
  // The first route is well formed but leads nowhere. The second has a scheme that is refused as a
  // proxy. Neither may be treated as "no proxy".
  const std::vector<Case> cases = {
      {"a proxy that is down", ProxyRoute::parse(downProxy)},
      {"a refused setting", ProxyRoute::parse("ftp://127.0.0.1:21")},
  };
  int tile = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setProfiles({{ProfileId(1), "Personal", false, c.route}});
    const std::string tileId = "t" + std::to_string(++tile);
    // Uses the server's own address, which can be reached without a proxy. A fallback to a direct
    // connection would therefore succeed and show in the request count, where a proxied name would
    // merely fail to resolve.
    open(tileId, server.url("/page"), 1);
    const std::optional<NavigationError> error = waitForError(tileId);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->message.empty()) << error->domain << *error->code;
    EXPECT_EQ(server.requestCount("/page"), 0);
    call(webview_method::kDisposeWebView, TileArguments{tileId}.encode());
  }
}

TEST_F(ProfileNetworkTest, APrivateProfileLeavesNoCookieOrSiteDataOnDisk) {
  setProfiles({{ProfileId(1), "Personal", false, {}}, {ProfileId(3), "Private", true, {}}});
  open("private", server.url("/private"), 3);
  ASSERT_TRUE(waitForState("private", "finish"));
  // The private session must still work while it lasts: the page can read back both its cookie and
  // its storage.
  EXPECT_EQ(evaluate("private", "document.cookie"), "c=private-cookie");
  EXPECT_EQ(evaluate("private", "localStorage.getItem('s')"), "private-storage");
  // The same page in a kept profile, at the same time, shows that the engine writes such data.
  open("kept", server.url("/kept"), 1);
  ASSERT_TRUE(waitForState("kept", "finish"));
  // The engine may write its cookies some time after the load. Waiting for the kept one gives the
  // private page, which was loaded earlier, at least as long to leave a trace, so that an empty
  // search afterwards means something.
  EXPECT_TRUE(testing::iterateUntil(
      [&] { return !filesHolding(home.home(), "kept-cookie").empty(); }, std::chrono::seconds(15)))
      << "the kept profile's cookie reaches its store";
  call(webview_method::kDisposeWebView, TileArguments{"private"}.encode());
  call(webview_method::kDisposeWebView, TileArguments{"kept"}.encode());

  EXPECT_EQ(filesHolding(home.home(), "private-cookie"), std::vector<std::string>{});
  EXPECT_EQ(filesHolding(home.home(), "private-storage"), std::vector<std::string>{});
  // Goes beyond the search for texts: not even the directories named after the private profile's
  // store may exist.
  const std::string storeId = profileStoreId(ProfileId(3));
  EXPECT_FALSE(std::filesystem::exists(ProfileSessions::dataDirectory(storeId)));
  EXPECT_FALSE(std::filesystem::exists(ProfileSessions::cacheDirectory(storeId)));
}

TEST_F(ProfileNetworkTest, AProfileMadePrivateMovesItsOpenTilesToASessionThatKeepsNothing) {
  setProfiles({{ProfileId(1), "Personal", false, {}}});
  open("t", server.url("/kept"), 1);
  ASSERT_TRUE(waitForState("t", "finish"));
  // The profile must have kept data on disk before it is made private, so that the change is made
  // to a session that was really storing.
  ASSERT_TRUE(testing::iterateUntil(
      [&] { return !filesHolding(home.home(), "kept-cookie").empty(); }, std::chrono::seconds(15)));
  // Held, so that the new view cannot be made at the old one's address.
  const GObjectPtr<WebKitWebView> before(WEBKIT_WEB_VIEW(g_object_ref(manager->webView("t"))));

  // Only the private flag changes. The call alone must move the open tile, as no view is created
  // here by the test.
  setProfiles({{ProfileId(1), "Personal", true, {}}});
  ASSERT_NE(manager->webView("t"), before.get()) << "the tile goes on in a view of the new session";
  EXPECT_TRUE(webkit_network_session_is_ephemeral(
      webkit_web_view_get_network_session(manager->webView("t"))));
  const std::size_t mark = events.size();
  call(webview_method::kNavigate, NavigateArguments{"t", server.url("/private")}.encode());
  ASSERT_TRUE(waitForState("t", "finish", mark));
  EXPECT_EQ(evaluate("t", "document.cookie"), "c=private-cookie")
      << "the kept profile's cookie is not in the private session";
  call(webview_method::kDisposeWebView, TileArguments{"t"}.encode());
  // The page loaded after the switch sets a cookie that would last an hour, so a tile still in the
  // kept session could bring this text to disk.
  EXPECT_EQ(filesHolding(home.home(), "private-cookie"), std::vector<std::string>{});
}

}  // namespace
}  // namespace quill
