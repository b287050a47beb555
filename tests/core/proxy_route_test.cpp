#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app_harness.h"
#include "base/channel/webview_calls.h"
#include "base/utils/proxy_route.h"
#include "core/app/settings_dialog_model.h"
#include "core/app/update_source.h"
#include "core/browser/network_probes.h"
#include "core/config/app_config.h"
#include "core/config/profile_route_text.h"
#include "log_capture.h"
#include "main_loop_wait.h"
#include "temp_home.h"
#include "test_http_server.h"
#include "test_proxy.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using Kind = ProxyRoute::Kind;
using testing::TestProxy;

TEST(ProxyRoute, ASettingIsReadOrRefusedWithItsReason) {
  struct Case {
    std::optional<std::string> setting;
    Kind kind;
    // The proxy's address, or a part of the reason it is refused.
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, Kind::desktop, ""},
      {"none", Kind::direct, ""},
      {"http://127.0.0.1:3128", Kind::proxy, "http://127.0.0.1:3128"},
      {"HTTP://proxy.lan:3128/", Kind::proxy, "http://proxy.lan:3128"},
      {"socks5://127.0.0.1:1080", Kind::proxy, "socks5://127.0.0.1:1080"},
      {"socks4a://[::1]:1080", Kind::proxy, "socks4a://[::1]:1080"},
      {"https://proxy.lan:443", Kind::refused, "starts with http://"},
      {"javascript:alert(1)", Kind::refused, "\"none\" or an address"},
      {"file:///etc/passwd", Kind::refused, "starts with http://"},
      {"http://user:secret@proxy.lan:3128", Kind::refused, "no user name or password"},
      {"http://proxy.lan", Kind::refused, "needs a port"},
      {"http://proxy.lan:0", Kind::refused, "from 1 to 65535"},
      {"http://proxy.lan:99999", Kind::refused, "from 1 to 65535"},
      {"http://proxy.lan:3128/path", Kind::refused, "without a path"},
      {"http://prox y:3128", Kind::refused, "not a host name"},
      {"", Kind::refused, "\"none\" or an address"},
      {"http://" + std::string(600, 'a') + ":1", Kind::refused, "too long"},
  };
  for (const Case& c : cases) {
    const ProxyRoute route = ProxyRoute::parse(c.setting);
    const std::string label = c.setting.value_or("(absent)");
    EXPECT_EQ(route.kind, c.kind) << label;
    if (c.kind == Kind::proxy) {
      EXPECT_EQ(route.uri, c.expected) << label;
    } else if (c.kind == Kind::refused) {
      EXPECT_NE(route.reason.find(c.expected), std::string::npos) << label << ": " << route.reason;
    }
  }
  EXPECT_EQ(
      ProxyRoute::parse("socks5://h:1", {"*.lan", "10.0.0.0/8", "bad host", "::1"}).ignoreHosts,
      (std::vector<std::string>{"*.lan", "10.0.0.0/8", "::1"}));
}

TEST(ProxyRoute, TheHostReadsARouteItCannotReadAsRefusedNeverAsDirect) {
  const Value arguments = Value::map(
      {{"tileId", ""},
       {"profiles", ValueList{Value::map({{"id", "1"}, {"label", "A"}, {"proxy", "gopher://x:1"}}),
                              Value::map({{"id", "2"}, {"label", "B"}, {"proxy", 7}})}}});
  const SetProfilesArguments decoded = SetProfilesArguments::decode(arguments);
  ASSERT_EQ(decoded.profiles.size(), 2u);
  EXPECT_EQ(decoded.profiles[0].route.kind, Kind::refused);
  // A value of another kind counts as absent: the desktop's settings, as before the key existed.
  EXPECT_EQ(decoded.profiles[1].route.kind, Kind::desktop);
}

TEST(ProfileEntry, PrivateAndRouteKeysAreReadAndWrittenOnlyWhenSet) {
  const Json plain = Json::parse(R"({"id": 2, "label": "Work", "color": "#1E88E5"})");
  const ProfileConfig read = ProfileConfig::fromJson(plain);
  EXPECT_FALSE(read.isPrivate);
  EXPECT_EQ(read.route().kind, Kind::desktop);
  EXPECT_EQ(read.toJson(), plain) << "a file without the keys is written as before";

  const Json full = Json::parse(
      R"({"id": 3, "label": "Shop", "color": "#000000", "private": true,
          "proxy": "socks5://127.0.0.1:1080", "proxyIgnoreHosts": ["*.lan", 5]})");
  const ProfileConfig profile = ProfileConfig::fromJson(full);
  EXPECT_TRUE(profile.isPrivate);
  EXPECT_EQ(profile.route().uri, "socks5://127.0.0.1:1080");
  EXPECT_EQ(profile.proxyIgnoreHosts, std::vector<std::string>{"*.lan"});
  EXPECT_EQ(ProfileConfig::fromJson(profile.toJson()), profile);
  EXPECT_EQ(profileButtonTooltip(profile),
            "Private profile Shop · Through the proxy socks5://127.0.0.1:1080");
}

TEST(SettingsRoute, ATypedProxyThatIsRefusedIsShownAndTheSavedOneKept) {
  testing::VirtualEventLoop loop;
  AppConfig config;
  config.profiles[0].proxy = "http://127.0.0.1:3128";
  std::vector<SettingsDraft> saved;
  SettingsDialogModel model(loop, config,
                            {[&](SettingsDraft draft) -> Task<void> {
                               saved.push_back(draft);
                               co_return;
                             },
                             [](std::optional<std::int64_t>) -> Task<void> { co_return; },
                             []() -> Task<void> { co_return; }});
  EXPECT_EQ(model.profiles()[0].proxyText, "http://127.0.0.1:3128");
  testing::LogCapture log;
  model.typeProfileProxy(0, "ftp://127.0.0.1:21");
  EXPECT_NE(model.routeProblem(0).find("starts with http://"), std::string::npos);
  loop.advance(SettingsDialogModel::kTypingDelay);
  loop.runPending();
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.back().profiles[0].proxy, "http://127.0.0.1:3128")
      << "the bad value is not saved";
  EXPECT_FALSE(log.lines().empty()) << "and the refusal is logged";

  model.typeProfileProxy(0, " socks5://127.0.0.1:1080 ");
  model.typeProfileProxyIgnoreHosts(0, "*.lan, 10.0.0.0/8");
  model.setProfilePrivate(1, true);
  EXPECT_EQ(model.routeProblem(0), "");
  loop.advance(SettingsDialogModel::kTypingDelay);
  loop.runPending();
  EXPECT_EQ(saved.back().profiles[0].proxy, "socks5://127.0.0.1:1080");
  EXPECT_EQ(saved.back().profiles[0].proxyIgnoreHosts,
            (std::vector<std::string>{"*.lan", "10.0.0.0/8"}));
  EXPECT_TRUE(saved.back().profiles[1].isPrivate);

  model.typeProfileProxyIgnoreHosts(0, "*.lan, not a host");
  EXPECT_NE(model.routeProblem(0).find("not a host"), std::string::npos);
  model.typeProfileProxy(0, "");
  model.typeProfileProxyIgnoreHosts(0, "");
  loop.advance(SettingsDialogModel::kTypingDelay);
  loop.runPending();
  EXPECT_EQ(saved.back().profiles[0].proxy, std::nullopt) << "empty: the desktop's settings";
}

class RouteOfTilesTest : public testing::TempHomeTest {
 protected:
  static AppConfig routedConfig() {
    AppConfig config;
    config.profiles[0].proxy = "socks5://127.0.0.1:1080";
    config.profiles[1].proxy = "ftp://nowhere:21";
    return config;
  }
};

TEST_F(RouteOfTilesTest, AFailedLoadNamesTheProfilesRouteAndTheProbesTakeIt) {
  testing::AppHarness harness(routedConfig());
  harness.start();
  for (std::int64_t profile : {1, 2}) {
    harness.run(
        harness.app().browserController().openTile(std::string("https://a.example/"), profile));
    const std::string tileId = *harness.app().tileManager().activeTileId();
    harness.host.sendEvent("navigationError",
                           Value::map({{"tileId", tileId},
                                       {"url", ""},
                                       {"failingUrl", "https://a.example/"},
                                       {"domain", "NSURLErrorDomain"},
                                       {"code", std::int64_t{-1004}},
                                       {"message", "Could not connect to proxy server"}}));
    harness.settle();
    const auto failure = harness.app().pageStates().navigationFailure(tileId);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->message.find(profile == 1 ? "through the proxy socks5://127.0.0.1:1080"
                                                 : "loads nothing until its proxy setting"),
              std::string::npos)
        << failure->message;
  }
  ASSERT_EQ(harness.probes.routes.size(), 2u);
  EXPECT_EQ(harness.probes.routes[0].uri, "socks5://127.0.0.1:1080");
  EXPECT_EQ(harness.probes.routes[1].kind, Kind::refused);
}

TEST(NetworkProbeRoute, AProbeGoesThroughTheProfilesProxyAndNotAtAllWhenRefused) {
  for (const TestProxy::Kind kind : {TestProxy::Kind::http, TestProxy::Kind::socks5}) {
    TestProxy proxy(kind, {{"probed.quill.test", "127.0.0.1"}});
    SystemNetworkProbes probes;
    probes.probeConnectivity("http://probed.quill.test:" + std::to_string(proxy.port()) + "/",
                             ProxyRoute::parse(proxy.uri()));
    probes.probeConnectivity("http://refused.quill.test:1/", ProxyRoute::parse("ftp://x:1"));
    EXPECT_TRUE(testing::iterateUntil([&] { return !proxy.requests().empty(); })) << proxy.uri();
    testing::iterateUntil([] { return false; }, std::chrono::milliseconds(100));
    const std::vector<std::string> requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u) << proxy.uri();
    EXPECT_NE(requests[0].find("probed.quill.test:"), std::string::npos) << requests[0];
  }
}

TEST(UpdateCheckRoute, TheUpdateCheckGoesTheRouteItIsGivenAndNowhereWhenItIsRefused) {
  testing::TestHttpServer server;
  server.handle("/version", [](SoupServerMessage* m) {
    testing::TestHttpServer::respond(m, 200, "9.9.9", "text/plain");
  });
  TestProxy proxy(TestProxy::Kind::http, {{"updates.quill.test", "127.0.0.1"}});
  const std::string url = "http://updates.quill.test:" + std::to_string(server.port()) + "/version";
  HttpLatestVersionSource source;
  ProxyRoute route = ProxyRoute::parse(proxy.uri());
  source.setRoute([&] { return route; });
  Task<std::optional<std::string>> fetched = source.fetchLatestVersion(url);
  ASSERT_TRUE(testing::iterateUntil([&] { return fetched.isReady(); }));
  EXPECT_EQ(fetched.get(), "9.9.9");
  EXPECT_EQ(proxy.requests(), std::vector<std::string>{"GET " + url});

  route = ProxyRoute::parse("ftp://127.0.0.1:21");
  Task<std::optional<std::string>> refused = source.fetchLatestVersion(url);
  ASSERT_TRUE(testing::iterateUntil([&] { return refused.isReady(); }));
  EXPECT_EQ(refused.get(), std::nullopt);
  EXPECT_EQ(server.requestCount("/version"), 1);
}

}  // namespace
}  // namespace quill
