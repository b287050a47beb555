/*
 * Runs filter lists through the real host and judges blocking mostly by what two local HTTP
 * servers were asked for. A test turns list text into part files, hands their paths to the host
 * over the channel, and opens a page that asks for ads. It then waits for a beacon the list lets
 * through and compares request counts. Counts and events pile up over a whole test, so the helpers
 * note the current figure before they act and wait for something newer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/channel/navigation_error_codes.h"
#include "base/channel/webview_calls.h"
#include "base/channel/webview_events.h"
#include "base/utils/files.h"
#include "core/blocking/filter_list_conversion.h"
#include "host_fixture.h"

namespace quill::testing {
namespace {

// The path rules match on either server; the third-party rule also looks at the site of the page
// that asks. The exception has to win over the first rule: /blocked-script.js is blocked,
// /blocked-script.js?spared is loaded. The last rule blocks no request and hides elements of that
// class.
constexpr char kList[] =
    "! A small list in the published syntax\n"
    "/blocked-script.js\n"
    "/blocked-image.png\n"
    "/blocked-frame.html\n"
    "/blocked-beacon\n"
    "@@/blocked-script.js?spared\n"
    "/third-only.js$third-party\n"
    "##.ad-banner\n";

// The "ad" server is another site than the page's: localhost against 127.0.0.1.
class ContentBlockingTest : public HostTest {
 protected:
  ContentBlockingTest() {
    // Both servers offer the scripts, so the same path can be asked for as the page's own or as a
    // third party's. A script that runs adds 1 to window.ran, which lets a test count those that
    // got through.
    for (const char* path : {"/blocked-script.js", "/third-only.js"}) {
      for (TestHttpServer* each : {&server, &ads}) {
        each->handle(path, [](SoupServerMessage* m) {
          TestHttpServer::respond(m, 200, "window.ran = (window.ran || 0) + 1;", "text/javascript");
        });
      }
    }
    ads.handle("/blocked-image.png",
               [](SoupServerMessage* m) { TestHttpServer::respond(m, 404, "", "image/png"); });
    ads.handle("/blocked-frame.html",
               [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "<p>an ad</p>"); });
    // The list has no rule for the second path, so its arrival tells the waiting helpers that the
    // page's load handler has run.
    for (const char* path : {"/blocked-beacon", "/beacon-sent"}) {
      ads.handle(path, [](SoupServerMessage* m) { TestHttpServer::respond(m, 204, ""); });
    }
    for (TestHttpServer* each : {&server, &ads}) {
      each->handle("/news",
                   [this](SoupServerMessage* m) { TestHttpServer::respond(m, 200, newsPage()); });
    }
  }

  std::string adUrl(const std::string& path) const {
    return "http://localhost:" + std::to_string(ads.port()) + path;
  }
  // On a page from `server` with the list in force, two of the four scripts run: the spared copy
  // and the page's own /third-only.js. Without the list all four do. The beacons go out in the
  // load event, after the image and the frame have been loaded or refused.
  std::string newsPage() const {
    return "<html><body><div class='ad-banner' id='banner'>ad</div><p id='text'>news</p>"
           "<script src='" +
           adUrl("/blocked-script.js") +
           "'></script>"
           "<script src='" +
           adUrl("/blocked-script.js?spared") +
           "'></script>"
           "<script src='" +
           server.url("/third-only.js") +
           "'></script>"
           "<script src='" +
           adUrl("/third-only.js") +
           "'></script>"
           "<img src='" +
           adUrl("/blocked-image.png") +
           "'>"
           "<iframe src='" +
           adUrl("/blocked-frame.html") +
           "'></iframe>"
           "<script>addEventListener('load', function() {"
           "  navigator.sendBeacon('" +
           adUrl("/blocked-beacon") +
           "', 'x');"
           "  navigator.sendBeacon('" +
           adUrl("/beacon-sent") +
           "', 'x');"
           "});</script></body></html>";
  }

  // Writes the list's parts as the app does and hands them to the host, then waits until the
  // host has brought that version into force (or kept the previous one).
  bool install(const std::string& version, const std::string& listText,
               std::vector<ProfileId> without = {}, std::vector<std::string> partFiles = {}) {
    // Part files that are passed in are used as they are, and listText is then ignored. Otherwise
    // part 0 of version 1 becomes list-1-0.json in the test's home directory, a name that some
    // tests build by hand.
    if (partFiles.empty()) {
      const ConvertedFilterList converted = convertFilterList(listText);
      for (std::size_t part = 0; part < converted.parts.size(); ++part) {
        partFiles.push_back(home.home() + "/list-" + version + "-" + std::to_string(part) +
                            ".json");
        writeFileAtomically(partFiles.back(), converted.parts[part]);
      }
    }
    std::optional<bool> settled;
    // Set before the call, so that a result which comes at once is not missed. The callback writes
    // to a local variable and so has to be taken back before this method returns, also when the
    // wait ran out.
    manager->contentFilters().setListSettled(
        [&](const std::string&, bool compiled) { settled = compiled; });
    call(SetContentFiltersArguments::kMethod,
         SetContentFiltersArguments{{{"test-list", version, partFiles}}, std::move(without)}
             .encode());
    const bool came = iterateUntil([&] { return settled.has_value(); }, std::chrono::seconds(60));
    manager->contentFilters().setListSettled(nullptr);
    return came && *settled;
  }

  // Opens the news page in a tile and waits until its beacons have gone out.
  void openNews(const std::string& tileId, ProfileId profileId = ProfileId()) {
    // Counted before the page opens: another page of the test may have sent the beacon already,
    // and waiting for a count of 1 would then end at once. A failed ASSERT below leaves just this
    // helper, and the test goes on.
    const int beacons = ads.requestCount("/beacon-sent");
    embed(tileId, server.url("/news"), profileId);
    ASSERT_TRUE(waitForState(tileId, "finish"));
    ASSERT_TRUE(iterateUntil([&] { return ads.requestCount("/beacon-sent") > beacons; }));
  }

  // Clicks a link of the page to `url`, and waits until the next page's beacons have gone out.
  void followLink(const std::string& tileId, const std::string& url) {
    const int beacons = ads.requestCount("/beacon-sent");
    const std::size_t from = events.size();
    evaluate(tileId, "var a = document.createElement('a'); a.href = '" + url +
                         "'; document.body.appendChild(a); a.click(); 1");
    ASSERT_TRUE(waitForState(tileId, "finish", from));
    ASSERT_TRUE(iterateUntil([&] { return ads.requestCount("/beacon-sent") > beacons; }));
  }
  std::string bannerDisplay(const std::string& tileId) {
    return evaluate(tileId, "getComputedStyle(document.getElementById('banner')).display");
  }

  TestHttpServer ads;
};

TEST_F(ContentBlockingTest, BlockedScriptImageFrameAndBeaconNeverReachTheServer) {
  ASSERT_TRUE(install("1", kList));
  openNews("t");
  EXPECT_EQ(ads.requestCount("/blocked-image.png"), 0);
  EXPECT_EQ(ads.requestCount("/blocked-frame.html"), 0);
  EXPECT_EQ(ads.requestCount("/blocked-beacon"), 0);
  // Only the copy the exception spares (the engine may fetch a script twice: once ahead).
  EXPECT_GE(ads.requestCount("/blocked-script.js"), 1);
  // The third-party rule spares the page's own copy.
  EXPECT_GE(server.requestCount("/third-only.js"), 1);
  EXPECT_EQ(ads.requestCount("/third-only.js"), 0);
  // 1 for the spared script and 1 for the page's own /third-only.js; one more that slipped through
  // would make it 3. String() gives the script a text result.
  EXPECT_EQ(evaluate("t", "String(window.ran)"), "2");
  EXPECT_EQ(evaluate("t", "getComputedStyle(document.getElementById('banner')).display"), "none");
  EXPECT_EQ(evaluate("t", "getComputedStyle(document.getElementById('text')).display"), "block");
}

TEST_F(ContentBlockingTest, AProfileWithBlockingOffLoadsEverythingWithoutTrackingPrevention) {
  ASSERT_TRUE(install("1", kList, {ProfileId(2)}));
  openNews("off", ProfileId(2));
  // Kept as a baseline, since the count belongs to the server and not to a tile: the second page
  // must add nothing to it.
  const int images = ads.requestCount("/blocked-image.png");
  EXPECT_GE(images, 1);
  EXPECT_GE(ads.requestCount("/blocked-frame.html"), 1);
  // The two beacons may come on separate connections, in either order.
  EXPECT_TRUE(iterateUntil([&] { return ads.requestCount("/blocked-beacon") >= 1; }));
  EXPECT_GE(ads.requestCount("/third-only.js"), 1);
  EXPECT_FALSE(webkit_network_session_get_itp_enabled(sessions->sessionFor(ProfileId(2))));

  openNews("on", ProfileId(1));
  EXPECT_EQ(ads.requestCount("/blocked-image.png"), images);
  EXPECT_TRUE(webkit_network_session_get_itp_enabled(sessions->sessionFor(ProfileId(1))));
}

TEST_F(ContentBlockingTest, AVersionThatFailsKeepsTheLastGoodFilters) {
  ASSERT_TRUE(install("1", kList));
  const std::string broken = home.home() + "/broken.json";
  // Valid JSON, but WebKit's content rules know no alternation in a url-filter, so the engine
  // refuses to compile it.
  writeFileAtomically(broken,
                      R"json([{"trigger":{"url-filter":"(a|b)"},"action":{"type":"block"}}])json");
  EXPECT_FALSE(install("2", "", {}, {broken}));
  EXPECT_FALSE(install("3", "", {}, {home.home() + "/missing.json"}));
  openNews("t");
  EXPECT_EQ(ads.requestCount("/blocked-image.png"), 0);
}

TEST_F(ContentBlockingTest, TheCompiledFiltersAreLoadedAtTheNextStartWithoutTheirSource) {
  ASSERT_TRUE(install("1", kList));
  // The small list fits into a single part. After the restart the same count tells the two ways
  // apart: 1 if compiled again, 0 if loaded from the store.
  EXPECT_EQ(manager->contentFilters().compiledParts(), 1u);
  rebuildHost();
  // Only the engine's store can answer now.
  const std::string part = home.home() + "/list-1-0.json";
  ASSERT_EQ(std::remove(part.c_str()), 0);
  // Same list, version and path as before, with the file gone: a host that wanted to compile again
  // would fail here. The empty text is unused because a path is given.
  ASSERT_TRUE(install("1", "", {}, {part}));
  EXPECT_EQ(manager->contentFilters().compiledParts(), 0u);
  openNews("t");
  EXPECT_EQ(ads.requestCount("/blocked-image.png"), 0);
}

TEST_F(ContentBlockingTest, AtAStartARestoredPageWaitsForTheKeptFiltersAProfileWithoutDoesNot) {
  ASSERT_TRUE(install("1", kList));
  openNews("before");
  const std::string state = manager->sessionState("before");
  ASSERT_FALSE(state.empty());
  while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
  rebuildHost();

  // As the app starts: the lists it kept come after the restored tiles.
  call(webview_method::kAwaitContentFilters, Value::map({{"tileId", ""}}));
  call(CreateWebViewArguments::kMethod,
       CreateWebViewArguments{"restored", server.url("/news"), ProfileId(), state, std::nullopt}
           .encode());
  embed("restored", server.url("/news"));
  EXPECT_FALSE(webkit_web_view_is_loading(manager->webView("restored")));
  const int beacons = ads.requestCount("/beacon-sent");
  // Sent directly and not through install(), which would turn the loop until the lists have
  // settled. The check of the other profile below is meant for the moment right after this call.
  call(SetContentFiltersArguments::kMethod,
       SetContentFiltersArguments{{{"test-list", "1", {home.home() + "/list-1-0.json"}}},
                                  {ProfileId(2)}}
           .encode());
  // Blocking is off in this profile: nothing to wait for.
  embed("off", adUrl("/plain"), ProfileId(2));
  EXPECT_TRUE(webkit_web_view_is_loading(manager->webView("off")));

  ASSERT_TRUE(waitForState("restored", "finish"));
  ASSERT_TRUE(iterateUntil([&] { return ads.requestCount("/beacon-sent") > beacons; }));
  EXPECT_EQ(ads.requestCount("/blocked-image.png"), 0);
  EXPECT_EQ(ads.requestCount("/blocked-beacon"), 0);
  EXPECT_EQ(bannerDisplay("restored"), "none");
  EXPECT_EQ(manager->contentFilters().compiledParts(), 0u);
}

TEST_F(ContentBlockingTest, AStoreThatNeverAnswersHoldsTheFirstPagesOnlyForAMoment) {
  // Lists are announced and then not handed over. The page still has to finish, so the hold must
  // end by itself.
  call(webview_method::kAwaitContentFilters, Value::map({{"tileId", ""}}));
  embed("t", server.url("/news"));
  EXPECT_TRUE(waitForState("t", "finish"));
}

TEST_F(ContentBlockingTest, APageStoppedWhileItWaitsForTheListsIsCancelledAndNotLoadedLater) {
  ASSERT_TRUE(install("1", kList));
  rebuildHost();
  call(webview_method::kAwaitContentFilters, Value::map({{"tileId", ""}}));
  const std::string url = server.url("/news");
  embed("t", url);
  const std::size_t from = events.size();
  call(webview_method::kStopLoading, TileArguments{"t"}.encode());
  EXPECT_TRUE(waitForEvent(
      [&](const MethodCall& event) {
        return event.method == NavigationError::kEvent &&
               NavigationError::decode(event.arguments).code == url_error::kCancelled &&
               NavigationError::decode(event.arguments).failingUrl == url;
      },
      from));
  // The held loads start as the lists come into force, in the same turn.
  ASSERT_TRUE(install("1", "", {}, {home.home() + "/list-1-0.json"}));
  // install() returns after the lists came into force, so a load still held would have begun and
  // given the view an address. None means that the stop also took the page out of those waiting.
  EXPECT_EQ(webkit_web_view_get_uri(manager->webView("t")), nullptr);
}

TEST_F(ContentBlockingTest, ALinkFollowsTheListsOfTheSiteItLeadsTo) {
  ASSERT_TRUE(install("1", kList));
  // Allows the page's site for profile 1. Pages of the ad server, reached as localhost, stay
  // filtered.
  call(SetBlockingAllowancesArguments::kMethod,
       SetBlockingAllowancesArguments{ProfileId(1), {"127.0.0.1"}}.encode());
  embed("t", adUrl("/plain"));
  ASSERT_TRUE(waitForState("t", "finish"));
  // Into the allowed site: its page has everything from its first request on.
  followLink("t", server.url("/news"));
  const int images = ads.requestCount("/blocked-image.png");
  EXPECT_GE(images, 1);
  EXPECT_EQ(bannerDisplay("t"), "block");
  // Out of it: the next site's page is blocked from its first request on.
  followLink("t", adUrl("/news"));
  // On this page the image comes from the page's own site. Its rule has no third-party condition,
  // so it is blocked all the same.
  EXPECT_EQ(ads.requestCount("/blocked-image.png"), images);
  EXPECT_EQ(bannerDisplay("t"), "none");
}

TEST_F(ContentBlockingTest, AnAllowedSiteLoadsEverythingAndBlockingAgainBlocksIt) {
  ASSERT_TRUE(install("1", kList));
  // The page's site, not the ad server's, is what the user allows.
  call(SetBlockingAllowancesArguments::kMethod,
       SetBlockingAllowancesArguments{ProfileId(1), {"127.0.0.1"}}.encode());
  embed("t", adUrl("/plain"));
  ASSERT_TRUE(waitForState("t", "finish"));
  {
    const int beacons = ads.requestCount("/beacon-sent");
    const std::size_t from = events.size();
    call("navigate", NavigateArguments{"t", server.url("/news")}.encode());
    ASSERT_TRUE(waitForState("t", "finish", from));
    ASSERT_TRUE(iterateUntil([&] { return ads.requestCount("/beacon-sent") > beacons; }));
  }
  const int images = ads.requestCount("/blocked-image.png");
  EXPECT_GE(images, 1);
  EXPECT_GE(ads.requestCount("/blocked-beacon"), 1);
  EXPECT_EQ(evaluate("t", "getComputedStyle(document.getElementById('banner')).display"), "block");

  // The new set replaces the old one for this profile, so an empty one takes the permission back.
  call(SetBlockingAllowancesArguments::kMethod,
       SetBlockingAllowancesArguments{ProfileId(1), {}}.encode());
  const std::size_t from = events.size();
  call("reload", ReloadArguments{"t"}.encode());
  ASSERT_TRUE(waitForState("t", "finish", from));
  EXPECT_EQ(ads.requestCount("/blocked-image.png"), images);
}

TEST_F(ContentBlockingTest, ReloadWithoutBlockingLoadsThePageOnceWithoutTheLists) {
  ASSERT_TRUE(install("1", kList));
  openNews("t");
  EXPECT_EQ(ads.requestCount("/blocked-image.png"), 0);
  std::size_t from = events.size();
  call(webview_method::kReloadWithoutBlocking, Value::map({{"tileId", "t"}}));
  ASSERT_TRUE(waitForState("t", "finish", from));
  ASSERT_TRUE(iterateUntil([&] { return ads.requestCount("/blocked-beacon") >= 1; }));
  const int images = ads.requestCount("/blocked-image.png");
  EXPECT_GE(images, 1);

  // The page's link leads to a page with the lists again, hidden elements too.
  followLink("t", adUrl("/news"));
  // Same count as after the unblocked load: going without the lists held for that load and did not
  // pass on to the link's page.
  EXPECT_EQ(ads.requestCount("/blocked-image.png"), images);
  EXPECT_EQ(bannerDisplay("t"), "none");

  from = events.size();
  call("reload", ReloadArguments{"t"}.encode());
  ASSERT_TRUE(waitForState("t", "finish", from));
  EXPECT_EQ(ads.requestCount("/blocked-image.png"), images);
}

}  // namespace
}  // namespace quill::testing
