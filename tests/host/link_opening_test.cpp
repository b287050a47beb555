// Links the user opens in tiles of their own, the page's title and the link under the pointer,
// reloads past the cache: on real WebKit with real X input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "widget_search.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::TestHttpServer;

// Each test points or clicks at a link to /target and then reads from events what the app was
// asked to do.
class LinkOpeningTest : public testing::HostTest {
 protected:
  LinkOpeningTest() {
    server.handle("/target", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "<title>Target</title><p>target</p>");
    });
  }

  // A page whose upper half is one link to /target; waits until it can be pointed at.
  void showLinkPage(const std::string& tileId, const std::string& title = "Links") {
    // The tile's id doubles as the page's path, so tile source1 shows /source1 and a test can tell
    // from location.pathname whether the page has moved. The title is copied, as the handler runs
    // after this call's arguments may be gone.
    server.handle("/" + tileId, [title](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<title>" + title +
                                  "</title><body style='margin:0'><a href='/target' "
                                  "style='display:block;height:50vh'>link</a></body>");
    });
    embed(tileId, server.url("/" + tileId));
    ASSERT_TRUE(waitForState(tileId, "finish"));
    GtkWidget* view = GTK_WIDGET(manager->webView(tileId));
    // The pointer needs a laid-out view to land on, and pressed keys go to the active window.
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_width(view) > 0 && window.is_active(); }));
  }

  // X input at a point of the window: the pointer goes there, then the given actions. These go
  // on their own: after a search, xdotool would send keys to the window found instead of
  // pressing them, and a click would not see them held.
  static bool atPoint(int x, int y, const std::vector<std::string>& actions) {
    // The actions run only if the pointer was moved. An empty list just moves it, which is how the
    // hover test uses this.
    return testing::xdotool({"search", "--onlyvisible", "--name", "quill-host-test", "mousemove",
                             "--window", "%1", std::to_string(x), std::to_string(y)}) &&
           (actions.empty() || testing::xdotool(actions));
  }

  // Returns copies, so the result stays valid while later events are added to the list.
  std::vector<MethodCall> eventsNamed(const std::string& method, std::size_t from) const {
    std::vector<MethodCall> found;
    for (std::size_t i = from; i < events.size(); ++i) {
      if (events[i].method == method) found.push_back(events[i]);
    }
    return found;
  }
};

TEST_F(LinkOpeningTest, MiddleAndModifiedClicksAskForATileAndLeaveThePageWhereItIs) {
  struct Case {
    const char* what;
    std::vector<std::string> actions;
    bool opensTile;
    // Whether the new tile is to open behind the current one: middle click and Control+click say
    // yes, Shift+click says no. Unused when no tile is asked for.
    bool background;
  } cases[] = {
      {"middle click", {"click", "2"}, true, true},
      {"Control+click", {"keydown", "ctrl", "click", "1", "keyup", "ctrl"}, true, true},
      {"Shift+click", {"keydown", "shift", "click", "1", "keyup", "shift"}, true, false},
      {"a plain click follows the link here", {"click", "1"}, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tileId = "source" + std::to_string(++n);
    showLinkPage(tileId);
    const std::size_t mark = events.size();
    // The count runs on across the cases, so each compares with its own starting value instead of
    // zero.
    const int targetLoads = server.requestCount("/target");
    // Height 100 lies within the link, which covers the upper half of the page.
    ASSERT_TRUE(atPoint(400, 100, c.actions));
    if (c.opensTile) {
      const auto request = waitForEvent(
          [](const MethodCall& event) { return event.method == "newTileRequest"; }, mark);
      ASSERT_TRUE(request);
      // Compares the whole map, so an unexpected extra key such as profileId would fail here too.
      EXPECT_EQ(request->arguments, Value::map({{"sourceTileId", tileId},
                                                {"url", server.url("/target")},
                                                {"background", c.background}}));
      // The page had its click; it stays where it was.
      EXPECT_TRUE(iterateUntil([&] { return evaluate(tileId, "location.pathname") != ""; }));
      EXPECT_EQ(evaluate(tileId, "location.pathname"), "/" + tileId);
      // The host only asks for a tile; /target must not have been fetched on the way, neither in
      // this tile nor for a new one.
      EXPECT_EQ(server.requestCount("/target"), targetLoads);
    } else {
      // The opposite outcome: the page itself moves to /target. Waiting for that first gives a
      // wrong newTileRequest time to show up.
      EXPECT_TRUE(iterateUntil([&] { return evaluate(tileId, "location.pathname") == "/target"; }));
      EXPECT_TRUE(eventsNamed("newTileRequest", mark).empty());
    }
    // The old page has to leave the window, or the next case's click could land on it.
    call("disposeWebView", Value::map({{"tileId", tileId}}));
    while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
  }
}

TEST_F(LinkOpeningTest, AScriptedMiddleClickOpensNothing) {
  // Button 1 in a MouseEvent is the middle button. The events come from dispatchEvent and not from
  // the user, which is the difference this test is about.
  server.handle("/scripted", [](SoupServerMessage* m) {
    TestHttpServer::respond(
        m, 200,
        "<a id=l href='/target'>link</a><script>"
        "addEventListener('load', () => { for (let i = 0; i < 3; i++) "
        "l.dispatchEvent(new MouseEvent('click', {button: 1, bubbles: true, cancelable: true}));"
        "window.done = true; });</script>");
  });
  const std::size_t mark = events.size();
  embed("scripted", server.url("/scripted"));
  ASSERT_TRUE(waitForState("scripted", "finish"));
  // dispatchEvent returns only after the listeners have run, so once done is true all three clicks
  // have been through the page.
  ASSERT_TRUE(
      iterateUntil([&] { return evaluate("scripted", "String(!!window.done)") == "true"; }));
  EXPECT_TRUE(eventsNamed("newTileRequest", mark).empty());
}

TEST_F(LinkOpeningTest, TheContextMenuNamesTilesAndOffersTheOtherProfiles) {
  // Two profiles are needed: one that is the tile's own and must not be offered, and one that must
  // be.
  call("setProfiles",
       Value::map({{"tileId", ""},
                   {"profiles", ValueList{Value::map({{"id", "1"}, {"label", "Personal"}}),
                                          Value::map({{"id", "2"}, {"label", "Work"}})}}}));
  showLinkPage("menu");
  ASSERT_TRUE(atPoint(400, 100, {"click", "3"}));
  Gtk::Widget& view = *Glib::wrap(GTK_WIDGET(manager->webView("menu")));
  // The menu is built some time after the right click, so its first entry is waited for. The
  // labels after it belong to the same menu and are checked without waiting.
  ASSERT_TRUE(iterateUntil([&] { return testing::findLabel(view, "Open Link in New Tile"); }));
  EXPECT_TRUE(testing::findLabel(view, "Open Link in Profile Work"));
  EXPECT_FALSE(testing::findLabel(view, "Open Link in Profile Personal")) << "the tile's own";
  EXPECT_FALSE(testing::findLabel(view, "Open Link in New Window"));
  // The menu's entry around the label, as a click would press it.
  GtkWidget* item = GTK_WIDGET(testing::findLabel(view, "Open Link in Profile Work")->gobj());
  // Climbs from the label to the button around it, since the label has no "clicked" signal. The
  // type is compared by name because GtkModelButton is private to GTK. If no such parent exists,
  // item ends up null and the assertion below stops the test.
  while (item && std::string(G_OBJECT_TYPE_NAME(item)) != "GtkModelButton")
    item = gtk_widget_get_parent(item);
  ASSERT_TRUE(item);
  const std::size_t mark = events.size();
  // Emitting the signal spares the test from finding the entry's place on the screen.
  g_signal_emit_by_name(item, "clicked");
  const auto request =
      waitForEvent([](const MethodCall& event) { return event.method == "newTileRequest"; }, mark);
  ASSERT_TRUE(request);
  // Unlike the requests from clicks, this one carries profileId, the id that setProfiles gave for
  // Work.
  EXPECT_EQ(request->arguments, Value::map({{"sourceTileId", "menu"},
                                            {"url", server.url("/target")},
                                            {"background", true},
                                            {"profileId", "2"}}));
}

TEST_F(LinkOpeningTest, TheTitleAndTheLinkUnderThePointerReachTheAppBounded) {
  const std::size_t mark = events.size();
  showLinkPage("texts", "First title");
  // Searches from the mark taken before the page was shown, so an event that came during the load
  // is found as well.
  const auto hasText = [&](const char* method, const char* key, const std::string& text) {
    return waitForEvent(
        [&](const MethodCall& event) {
          return event.method == method && event.arguments.stringOr("tileId") == "texts" &&
                 event.arguments.stringOr(key) == text;
        },
        mark);
  };
  EXPECT_TRUE(hasText("titleChanged", "title", "First title"));
  // No actions: the pointer only rests on the link.
  ASSERT_TRUE(atPoint(400, 100, {}));
  EXPECT_TRUE(hasText("linkHovered", "url", server.url("/target")));
  // Height 450 must be below the link for the hover to end. With the page filling the window, both
  // points fit for heights between 200 and 900, where half the height lies between 100 and 450.
  ASSERT_TRUE(atPoint(400, 450, {}));
  EXPECT_TRUE(hasText("linkHovered", "url", ""));

  // A page rewriting its title in a loop, then to something huge (WebKit keeps 1000
  // characters of it).
  const std::size_t before = events.size();
  // That is 5001 title changes in one script. The final '' gives evaluate a plain string as the
  // result.
  evaluate("texts",
           "for (let i = 0; i < 5000; i++) document.title = 'T' + i;"
           "document.title = 'x'.repeat(100000); ''");
  const auto last = waitForEvent(
      [](const MethodCall& event) {
        // Only the huge title can match: the longest one from the loop, T4999, has 5 bytes.
        return event.method == "titleChanged" && event.arguments.stringOr("title").size() >= 1000;
      },
      before);
  ASSERT_TRUE(last);
  // size() counts bytes, not characters. A thousand characters take at most 4000 bytes in UTF-8,
  // which stays within this bound.
  EXPECT_LE(last->arguments.stringOr("title").size(), 4100u);
  EXPECT_LT(eventsNamed("titleChanged", before).size(), 100u) << "changes are sent coalesced";
}

TEST_F(LinkOpeningTest, ReloadPastTheCacheAsksTheServerAgain) {
  // One entry for each request that reaches the server, with "" for a request without the header.
  std::vector<std::string> cacheControl;
  server.handle("/cached", [&](SoupServerMessage* m) {
    const char* header =
        soup_message_headers_get_one(soup_server_message_get_request_headers(m), "Cache-Control");
    cacheControl.push_back(header ? header : "");
    // Keeps the answer fresh for an hour, so an ordinary load could be served from the cache.
    // Without it, a second request would prove nothing about bypassCache.
    soup_message_headers_append(soup_server_message_get_response_headers(m), "Cache-Control",
                                "max-age=3600");
    TestHttpServer::respond(m, 200, "<p>cached</p>");
  });
  embed("cached", server.url("/cached"));
  ASSERT_TRUE(waitForState("cached", "finish"));
  // The first load has already reported finish, so the wait after the reload must begin here.
  const std::size_t mark = events.size();
  call("reload", Value::map({{"tileId", "cached"}, {"bypassCache", true}}));
  ASSERT_TRUE(waitForState("cached", "finish", mark));
  // A reload answered from the cache would leave a single entry.
  ASSERT_GE(cacheControl.size(), 2u);
  // The request header no-cache also tells caches along the way not to answer without asking the
  // server.
  EXPECT_EQ(cacheControl.back(), "no-cache");
}

}  // namespace
}  // namespace quill
