#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/config/session_store.h"
#include "core/page/find_bar_model.h"
#include "core/page/full_screen_notice.h"
#include "core/page/site_zoom_store.h"
#include "core/page/zoom_levels.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::AppHarness;
using testing::readTextFile;
using testing::writeTextFile;

TEST(ZoomLevels, KeysStepThroughTheUsualLevelsAndStopAtTheEnds) {
  struct Case {
    double from;
    double larger;
    double smaller;
  } cases[] = {{1.0, 1.1, 0.9},
               {0.3, 0.5, 0.3},
               {3.0, 3.0, 2.4},
               {1.5, 1.7, 1.33},
               {1.25, 1.33, 1.2},
               {0.67, 0.8, 0.5},
               // Out of range or not a number: treated as the nearest end or the default.
               {9.0, 3.0, 2.4},
               {0.01, 0.5, 0.3},
               {-2.0, 1.1, 0.9}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ZoomLevels::larger(c.from), c.larger) << c.from;
    EXPECT_DOUBLE_EQ(ZoomLevels::smaller(c.from), c.smaller) << c.from;
  }
  // From the smallest step up to the largest and back down, every step once.
  std::vector<std::string> up;
  for (double level = 0.3; up.size() < 20; level = ZoomLevels::larger(level)) {
    up.push_back(ZoomLevels::percentText(level));
    if (level == ZoomLevels::kLargest) break;
  }
  EXPECT_EQ(up, (std::vector<std::string>{"30%", "50%", "67%", "80%", "90%", "100%", "110%", "120%",
                                          "133%", "150%", "170%", "200%", "240%", "300%"}));
  EXPECT_TRUE(ZoomLevels::isDefault(1.0001));
  EXPECT_FALSE(ZoomLevels::isDefault(1.1));
}

TEST(FindBarModel, CountsAndStepsWrapAroundAndOldAnswersAreIgnored) {
  FindBarModel bar;
  bar.open();
  EXPECT_TRUE(bar.wantsFocus());
  EXPECT_EQ(bar.statusText(), "") << "nothing typed yet";
  bar.setQuery("quill");
  EXPECT_EQ(bar.statusText(), "") << "the page has not counted yet";
  EXPECT_FALSE(bar.step(FindDirection::next)) << "nothing to step to before the count";
  bar.countArrived("qui", 9);
  EXPECT_EQ(bar.statusText(), "") << "a count for an older query is not this one's";
  bar.countArrived("quill", 3);

  struct Step {
    FindDirection direction;
    const char* status;
  } steps[] = {{FindDirection::next, "2 of 3"},     {FindDirection::next, "3 of 3"},
               {FindDirection::next, "1 of 3"},     {FindDirection::previous, "3 of 3"},
               {FindDirection::previous, "2 of 3"}, {FindDirection::previous, "1 of 3"}};
  EXPECT_EQ(bar.statusText(), "1 of 3");
  for (const Step& step : steps) {
    EXPECT_TRUE(bar.step(step.direction));
    EXPECT_EQ(bar.statusText(), step.status);
  }

  struct Count {
    int count;
    const char* status;
  } counts[] = {{0, "No matches"},
                {1, "1 of 1"},
                {999, "1 of 999"},
                {5000, "1 of 1000+"},
                {-4, "No matches"}};
  for (const Count& c : counts) {
    bar.countArrived("quill", c.count);
    EXPECT_EQ(bar.statusText(), c.status) << c.count;
  }
  EXPECT_FALSE(bar.step(FindDirection::next)) << "no matches: nothing to step to";
  bar.setQuery(std::string(5000, 'x'));
  EXPECT_EQ(bar.query().size(), FindBarModel::kMaxQueryBytes);
}

TEST(SiteZoomStore, SitesAreHostAndPortOfWebAddressesAndTheFileKeepsOnlyUsableEntries) {
  struct Case {
    const char* url;
    const char* site;
  } cases[] = {{"https://Example.COM/a?b#c", "example.com"},
               {"http://example.com:80/", "example.com"},
               {"http://127.0.0.1:8080/x", "127.0.0.1:8080"},
               {"https://user:pw@example.com/", "example.com"},
               {"about:blank", ""},
               {"file:///etc/passwd", ""},
               {"not a url", ""}};
  for (const Case& c : cases) EXPECT_EQ(SiteZoomStore::siteOf(c.url), c.site) << c.url;

  const auto entries = SiteZoomStore::parse(std::string(R"({"sites": [
      {"profileId": 1, "site": "a.example", "zoom": 1.5},
      {"profileId": "2", "site": "b.example", "zoom": 1.5},
      {"profileId": 2, "site": "", "zoom": 1.5},
      {"profileId": 2, "site": "c.example", "zoom": "big"},
      {"profileId": 2, "site": "d.example", "zoom": 40},
      {"profileId": 3, "site": "e.example"},
      7, null]})"));
  EXPECT_EQ(entries,
            (std::deque<SiteZoomStore::Entry>{{1, "a.example", 1.5}, {2, "d.example", 3.0}}));
  for (const char* text : {"", "[]", "{\"sites\": {}}", "{\"sites\": ", "null"})
    EXPECT_TRUE(SiteZoomStore::parse(std::string(text)).empty()) << text;
  EXPECT_EQ(SiteZoomStore::parse(SiteZoomStore::format(entries)), entries);
}

// The app over the stand-in host: tiles 0 and 1 show pages of one site in profile 1, tile 2 is
// blank; tile 0 is active.
class PageToolsTest : public testing::TempHomeTest {
 protected:
  PageToolsTest() {
    AppConfig config;
    config.layout.tiles = 4;
    config.profiles = {{1, "Personal", "#3366FF"}, {2, "Work", "#33AA55"}};
    harness = std::make_unique<AppHarness>(config);
    harness->start();
    for (const char* url : {"about:blank", "https://docs.example/b", "https://docs.example/a"})
      harness->run(app().browserController().openTile(url));
    ids = harness->tileIds();
    app().tileManager().switchToIndex(0);
    harness->drawFrame();
    harness->host.clearCalls();
  }

  BrowserAppState& app() { return harness->app(); }
  PageTools& tools() { return app().pageTools(); }
  bool press(const std::string& label, bool shift = false) {
    KeyEvent event{KeyEvent::Type::down, label, "", false, false, shift};
    const bool handled = harness->keyboard.dispatch(event);
    event.type = KeyEvent::Type::up;
    harness->keyboard.dispatch(event);
    harness->settle();
    return handled;
  }
  bool pressWithControl(const std::string& label) {
    harness->keyboard.dispatch({KeyEvent::Type::down, "Control_L", "", false, false, false});
    const bool handled = press(label);
    harness->keyboard.dispatch({KeyEvent::Type::up, "Control_L", "", false, false, false});
    harness->settle();
    return handled;
  }
  // The host calls of one method as "tileId argument", in order.
  std::vector<std::string> calls(const std::string& method, const std::string& argument) {
    std::vector<std::string> seen;
    for (const auto& call : harness->host.calls()) {
      if (call.method != method) continue;
      const Value& value = call.arguments[argument];
      seen.push_back(call.arguments.stringOr("tileId") +
                     (argument.empty() ? "" : " " + (value.isNull() ? "" : value.toText())));
    }
    return seen;
  }
  void countArrives(const std::string& tileId, const std::string& query, std::int64_t count) {
    harness->host.sendEvent(
        "findResult", Value::map({{"tileId", tileId}, {"query", query}, {"matchCount", count}}));
    harness->settle();
  }

  std::unique_ptr<AppHarness> harness;
  std::vector<std::string> ids;
};

TEST_F(PageToolsTest, FindBarOpensCountsStepsAndClosesInTheActiveTileOnly) {
  EXPECT_TRUE(pressWithControl("F"));
  auto bar = tools().findBar(ids[0]);
  ASSERT_TRUE(bar->isOpen());
  EXPECT_FALSE(tools().findBar(ids[1])->isOpen()) << "per tile, not window-wide";

  tools().setFindQuery(ids[0], "Quill");
  harness->settle();
  EXPECT_EQ(calls("findInPage", "direction"), std::vector<std::string>{ids[0] + " first"});
  countArrives(ids[0], "Quill", 17);
  EXPECT_EQ(bar->statusText(), "1 of 17");
  countArrives(ids[1], "Quill", 4);
  EXPECT_EQ(bar->statusText(), "1 of 17") << "another tile's count is not this one's";

  EXPECT_TRUE(press("F3"));
  EXPECT_TRUE(press("F3"));
  EXPECT_EQ(bar->statusText(), "3 of 17");
  EXPECT_TRUE(press("F3", /*shift=*/true));
  EXPECT_EQ(bar->statusText(), "2 of 17");
  EXPECT_EQ(calls("findInPage", "direction"),
            (std::vector<std::string>{ids[0] + " first", ids[0] + " next", ids[0] + " next",
                                      ids[0] + " previous"}));

  // The page reloads: the bar stays and counts again.
  harness->host.sendNavigationEvent(ids[0], "https://docs.example/a", "finish");
  harness->settle();
  EXPECT_TRUE(bar->isOpen());
  EXPECT_EQ(bar->statusText(), "");
  EXPECT_EQ(calls("findInPage", "direction").back(), ids[0] + " first");
  countArrives(ids[0], "Quill", 2);
  EXPECT_EQ(bar->statusText(), "1 of 2");

  harness->pageFocus.clear();
  EXPECT_TRUE(press("Escape"));
  EXPECT_FALSE(bar->isOpen());
  EXPECT_EQ(calls("stopFind", ""), std::vector<std::string>{ids[0]}) << "the highlight goes";
  EXPECT_EQ(harness->pageFocus, std::vector<std::string>{ids[0]}) << "the page has the keys";
  EXPECT_FALSE(press("Escape")) << "with no bar up, Escape is the page's";

  // A blank tile has nothing to find in.
  app().tileManager().switchToIndex(2);
  EXPECT_TRUE(pressWithControl("F"));
  EXPECT_FALSE(tools().findBar(ids[2])->isOpen());
}

TEST_F(PageToolsTest, ZoomKeysStepTheActiveTileAndTheSiteRemembersItPerProfile) {
  struct Case {
    const char* label;
    double zoom;
  } cases[] = {{"=", 1.1}, {"+", 1.2}, {"KP_Add", 1.33}, {"-", 1.2}, {"0", 1.0}, {"-", 0.9}};
  for (const Case& c : cases) {
    EXPECT_TRUE(pressWithControl(c.label)) << c.label;
    EXPECT_DOUBLE_EQ(tools().zoomOf(ids[0]), c.zoom) << c.label;
  }
  EXPECT_DOUBLE_EQ(tools().zoomOf(ids[1]), 1.0) << "other tiles keep their level";
  EXPECT_EQ(calls("setZoom", "zoom").back(), ids[0] + " 0.9");
  EXPECT_FALSE(press("=")) << "without Control, keys are the page's";

  // Control and the wheel over a page zoom its tile, whichever tile is active.
  harness->host.sendEvent("zoomStep", Value::map({{"tileId", ids[1]}, {"steps", std::int64_t{1}}}));
  harness->settle();
  EXPECT_DOUBLE_EQ(tools().zoomOf(ids[1]), 1.1);

  // The site comes back at its level in a tile of the same profile, not in another profile.
  harness->run(app().browserController().openTile("https://docs.example/c", 1));
  harness->run(app().browserController().openTile("https://docs.example/c", 2));
  ids = harness->tileIds();  // the new tiles in front; the blank tile made room
  for (const std::string& id : {ids[0], ids[1]})
    harness->host.sendNavigationEvent(id, "https://docs.example/c", "commit");
  harness->settle();
  EXPECT_DOUBLE_EQ(tools().zoomOf(ids[1]), 1.1) << "the site's last level in profile 1";
  EXPECT_DOUBLE_EQ(tools().zoomOf(ids[0]), 1.0) << "profile 2 never zoomed the site";

  // Another page of the same site leaves a level the user changed since alone.
  tools().setZoom(ids[1], 2.0);
  tools().setZoom(ids[3], 1.5);  // same site, same profile: the site's level is now 1.5
  harness->host.sendNavigationEvent(ids[1], "https://docs.example/d", "commit");
  harness->settle();
  EXPECT_DOUBLE_EQ(tools().zoomOf(ids[1]), 2.0);

  // The memory is saved shortly after, in a file of its own.
  harness->loop.advance(milliseconds(400));
  harness->settle();
  const auto saved = SiteZoomStore::parse(readTextFile(SiteZoomStore::path()));
  EXPECT_EQ(saved.back(), (SiteZoomStore::Entry{1, "docs.example", 1.5}));
}

TEST_F(PageToolsTest, AHostThatRefusesAKeysWorkIsLoggedOnceForEachPressWithWhatItWasDoing) {
  harness->host.failMethod("setZoom");
  harness->host.failMethod("findInPage");
  harness->host.failMethod("reload");
  testing::LogCapture log;
  auto failures = [&] {
    std::vector<std::string> lines;
    for (const std::string& line : log.lines()) {
      if (line.find(" failed: ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  };
  EXPECT_TRUE(pressWithControl("="));
  EXPECT_TRUE(pressWithControl("="));
  EXPECT_TRUE(pressWithControl("R"));
  EXPECT_TRUE(pressWithControl("F"));
  tools().setFindQuery(ids[0], "Quill");
  harness->settle();
  const std::string reason = "host_failure: failing on purpose";
  EXPECT_EQ(failures(), (std::vector<std::string>{
                            "Zooming the page failed: " + reason,
                            "Zooming the page failed: " + reason,
                            "Reloading the tile failed: " + reason,
                            "Finding in the page failed: " + reason,
                        }));
  EXPECT_DOUBLE_EQ(tools().zoomOf(ids[0]), 1.2) << "the tile keeps the level it was asked for";
}

TEST_F(PageToolsTest, ZoomTravelsWithTheTileThroughTheSessionAProfileSwitchAndAnEvictionUndo) {
  tools().setZoom(ids[1], 1.5);
  harness->run(app().session().onExitRequested());
  const std::string session = readTextFile(sessionPath());
  EXPECT_NE(session.find("\"zoom\": 1.5"), std::string::npos) << session;

  {
    AppHarness next(app().config());
    next.start();
    const auto tiles = next.app().tileManager().tiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_DOUBLE_EQ(tiles[1]->zoom, 1.5);
    EXPECT_DOUBLE_EQ(tiles[0]->zoom, 1.0);
    // The view is made at its level, never shown at another first.
    for (const auto& call : next.host.calls()) {
      if (call.method != "createWebView") continue;
      const Value& zoom = call.arguments["zoom"];
      if (call.arguments.stringOr("tileId") == tiles[1]->tileId)
        EXPECT_TRUE(zoom.isDouble() && zoom.asDouble() == 1.5);
      else
        EXPECT_TRUE(zoom.isNull()) << "the default level is not sent";
    }
  }

  // A new view in another profile keeps the tile's level.
  harness->host.clearCalls();
  harness->run(app().browserController().switchProfile(ids[1], 2, "https://docs.example/b"));
  EXPECT_EQ(calls("createWebView", "zoom"), std::vector<std::string>{ids[1] + " 1.5"});

  // With every place taken, a new tile evicts the last one; its undo brings it back at its level.
  harness->run(app().browserController().closeTile(ids[2]));
  for (const char* url : {"https://x.example/", "https://w.example/"})
    harness->run(app().browserController().openTile(url));
  std::vector<EvictionState> offers;
  const auto listener = app().notificationManager().addListener([&] {
    if (const auto& shown = app().notificationManager().evictionState()) offers.push_back(*shown);
  });
  harness->run(app().browserController().openTile("https://y.example/"));
  app().notificationManager().removeListener(listener);
  ASSERT_FALSE(offers.empty());
  EXPECT_EQ(offers.back().evicted.url, "https://docs.example/b");
  EXPECT_DOUBLE_EQ(offers.back().evicted.zoom, 1.5);
  harness->run(app().pageOpenings().handleUndoEviction(offers.back()));
  const auto tiles = app().tileManager().tiles();
  EXPECT_TRUE(std::any_of(tiles.begin(), tiles.end(), [](const TilePtr& tile) {
    return tile->url == "https://docs.example/b" && tile->zoom == 1.5;
  }));
}

TEST(SessionZoom, TheKeyIsOnlyWrittenWhenZoomedAndABadValueNeverSpoilsTheSession) {
  struct Case {
    const char* tileJson;
    double zoom;
  } cases[] = {{R"({"url": "https://a/"})", 1.0},
               {R"({"url": "https://a/", "zoom": 1.5})", 1.5},
               {R"({"url": "https://a/", "zoom": 2})", 2.0},
               {R"({"url": "https://a/", "zoom": 99})", 3.0},
               {R"({"url": "https://a/", "zoom": -1})", 1.0},
               {R"({"url": "https://a/", "zoom": "1.5"})", 1.0},
               {R"({"url": "https://a/", "zoom": null})", 1.0}};
  for (const Case& c : cases) {
    const auto session =
        parseSessionText(std::string(R"({"workspaces": [{"tiles": [)") + c.tileJson + "]}]}");
    ASSERT_TRUE(session) << c.tileJson;
    EXPECT_DOUBLE_EQ(session->workspaces[0].tiles[0].zoom, c.zoom) << c.tileJson;
  }
  EXPECT_EQ(SessionTile{}.toJson().dump(), R"({"url":"about:blank","profileId":1})")
      << "an unzoomed tile is written as before";
  SessionTile zoomed;
  zoomed.zoom = 1.2;
  EXPECT_EQ(zoomed.toJson().dump(), R"({"url":"about:blank","profileId":1,"zoom":1.2})");
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

TEST(FullScreenNotice, NamesTheSiteByItsHostAloneAndSaysHowToLeave) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://127.0.0.1:18080/video", "127.0.0.1"},
      {"http://accounts.example:443@127.0.0.1:18080/", "127.0.0.1"},
      {"https://Mail.Example/inbox", "mail.example"},
      {"https://[::1]:8443/", "::1"},
      {"https://b\u00fccher.example/", "xn--bcher-kva.example"},
      {"file:///etc/passwd", "This page"},
      {"data:text/html,<video>", "This page"},
  };
  for (const auto& [url, site] : cases)
    EXPECT_EQ(FullScreenNotice::textFor(url), site + " is full screen \u00b7 Press Esc to exit")
        << url;
}

class PageFullScreenTest : public PageToolsTest {
 protected:
  void pageFullScreen(const std::string& tileId, bool entered) {
    harness->host.sendEvent("pageFullScreenChanged",
                            Value::map({{"tileId", tileId}, {"isFullScreen", entered}}));
    harness->settle();
  }
};

TEST_F(PageFullScreenTest, ThePageIsNamedForAFewSecondsAndAgainWhenThePointerReachesTheTop) {
  const std::string named = "docs.example is full screen \u00b7 Press Esc to exit";
  pageFullScreen(ids[0], true);
  EXPECT_EQ(tools().fullScreenNoticeText(), named);
  harness->loop.advance(FullScreenNotice::kShownFor - milliseconds(1));
  EXPECT_EQ(tools().fullScreenNoticeText(), named);
  harness->loop.advance(milliseconds(1));
  EXPECT_EQ(tools().fullScreenNoticeText(), "");

  tools().pointerAtTopEdge();
  EXPECT_EQ(tools().fullScreenNoticeText(), named);
  harness->loop.advance(FullScreenNotice::kShownFor / 2);
  tools().pointerAtTopEdge();
  harness->loop.advance(FullScreenNotice::kShownFor - milliseconds(1));
  EXPECT_EQ(tools().fullScreenNoticeText(), named) << "shown for the whole time from the last";

  pageFullScreen(ids[0], false);
  EXPECT_EQ(tools().fullScreenNoticeText(), "");
  tools().pointerAtTopEdge();
  EXPECT_EQ(tools().fullScreenNoticeText(), "") << "nothing to name outside full screen";
}

// Left in full screen, the other tile would open (or come forward) hidden under the page, with
// the keyboard in it.
TEST_F(PageFullScreenTest, ANewTileOrAnotherActiveTileTakesThePageOutOfFullScreenFirst) {
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"Ctrl+T", [&] { EXPECT_TRUE(pressWithControl("T")); }},
      {"another tile", [&] { app().tileManager().switchToTile(ids[1]); }},
  };
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    const std::string page = harness->tileIds()[0];
    app().tileManager().switchToTile(page);
    harness->host.clearCalls();
    pageFullScreen(page, true);
    ASSERT_EQ(tools().pageFullScreenTile(), page);
    way();
    harness->settle();
    EXPECT_EQ(tools().pageFullScreenTile(), std::nullopt);
    EXPECT_EQ(tools().fullScreenNoticeText(), "");
    EXPECT_EQ(calls("leavePageFullScreen", ""), std::vector<std::string>{page});
    EXPECT_NE(app().tileManager().activeTileId(), page);
    // The page's own report of leaving changes nothing more.
    pageFullScreen(page, false);
    EXPECT_EQ(tools().pageFullScreenTile(), std::nullopt);
  }
}

// Ctrl+W on a page in full screen: the page leaves it first, and the tile goes once the engine
// has had its time to give the window back (taken away before, its view crashes the engine). A
// page that never reports leaving is closed all the same.
TEST_F(PageFullScreenTest, ClosingThePagesTileLeavesFullScreenFirstAndClosesOnceTheEngineIsDone) {
  for (const bool pageReports : {true, false}) {
    SCOPED_TRACE(pageReports ? "the page reports leaving" : "the page never reports");
    const std::string page = harness->tileIds()[0];
    app().tileManager().switchToTile(page);
    pageFullScreen(page, true);
    harness->host.clearCalls();
    EXPECT_TRUE(pressWithControl("W"));
    EXPECT_EQ(calls("leavePageFullScreen", ""), std::vector<std::string>{page});
    EXPECT_TRUE(app().tileManager().findTile(page)) << "not before the page has left";
    if (pageReports) {
      harness->loop.advance(milliseconds(200));
      pageFullScreen(page, false);
    } else {
      harness->loop.advance(PageTools::kLeaveWait);
    }
    harness->loop.advance(PageTools::kEngineSettle - milliseconds(100));
    EXPECT_TRUE(app().tileManager().findTile(page)) << "the engine may still be at it";
    EXPECT_TRUE(calls("disposeWebView", "").empty());
    harness->loop.advance(milliseconds(200));
    harness->settle();
    EXPECT_FALSE(app().tileManager().findTile(page));
    EXPECT_EQ(calls("disposeWebView", ""), std::vector<std::string>{page});
  }

  // Outside full screen a tile closes at once.
  const std::string tile = harness->tileIds()[0];
  app().tileManager().switchToTile(tile);
  EXPECT_TRUE(pressWithControl("W"));
  EXPECT_FALSE(app().tileManager().findTile(tile));
}

}  // namespace
}  // namespace quill
