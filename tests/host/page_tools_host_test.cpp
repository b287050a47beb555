/*
 * Drives find, zoom and print against pages from a local test server, and checks the result in the
 * view, in the page's own script or in the events sent back. The fixture registers the pages
 * first, so a test only opens a tile on a path and waits for its "finish" state. Find answers
 * arrive later as events: a test notes the length of the event list before it asks and searches
 * from there, so an older count for the same query cannot satisfy it. Printing calls the handler
 * directly with a file URI and reads the text back with pdftotext, which must be installed.
 */
#include <glib/gstdio.h>

#include <string>
#include <vector>

#include "host/page_tools_handler.h"
#include "host_fixture.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::iterateUntil;
using testing::TestHttpServer;

// The three matches differ in case; "Quilled" holds one more, a word of its own.
constexpr const char* kFindPage =
    "<html><body style='height: 4000px'>"
    "<p id='m1'>A quill</p><p id='m2'>Another Quill</p><p id='m3'>QUILLED pens</p>"
    "<p>Nothing here.</p></body></html>";

class PageToolsHostTest : public HostTest {
 protected:
  PageToolsHostTest() {
    server.handle("/find",
                  [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, kFindPage); });
    server.handle("/print", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<html><body><h1>Printed by Quill</h1><p>Kestrel over the "
                              "marsh.</p></body></html>");
    });
    server.handle("/full", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "<html><body><div id='v'>video</div></body></html>");
    });
  }

  void open(const std::string& tileId, const std::string& path, ProfileId profile = ProfileId()) {
    embed(tileId, server.url(path), profile);
    ASSERT_TRUE(waitForState(tileId, "finish"));
  }
  // The next "findResult" for the tile after `from`, as its match count (-1: none came).
  std::int64_t findResult(const std::string& tileId, const std::string& query, std::size_t from) {
    // Matches on the query as well as the tile, since two searches may be under way in one tile. A
    // timeout gives -1, which keeps "no answer" apart from 0, a real count.
    const auto result = waitForEvent(
        [&](const MethodCall& e) {
          return e.method == "findResult" && e.arguments.stringOr("tileId") == tileId &&
                 e.arguments.stringOr("query") == query;
        },
        from);
    return result ? result->arguments["matchCount"].asInt() : -1;
  }
  // The limit of 1000 is far above what any query here matches in kFindPage, so the counts
  // expected are the full ones.
  void find(const std::string& tileId, const std::string& query, const std::string& direction) {
    call("findInPage", Value::map({{"tileId", tileId},
                                   {"query", query},
                                   {"direction", direction},
                                   {"maxMatches", std::int64_t{1000}}}));
  }
  // The id of the element holding the page's selection (where the find highlight is).
  std::string selectedElement(const std::string& tileId, const std::string& previous) {
    // Polls, because the highlight may move after the call has returned. The selection starts in a
    // text node, hence the step to its parent element. Pass the element selected before as
    // `previous`, or "" to take the first one that shows; after a timeout the last id read is
    // returned, so the caller's comparison shows where the highlight stayed.
    std::string id;
    iterateUntil([&] {
      id = evaluate(tileId,
                    "(function(){var s = window.getSelection();"
                    "return s.rangeCount ? s.anchorNode.parentElement.id : '';})()");
      return !id.empty() && id != previous;
    });
    return id;
  }
  double zoomOf(const std::string& tileId) {
    return webkit_web_view_get_zoom_level(manager->webView(tileId));
  }
};

TEST_F(PageToolsHostTest, FindCountsWithoutCaseAndStepsThroughTheMatchesAroundTheEnd) {
  open("t", "/find");
  std::size_t mark = events.size();
  find("t", "quill", "first");
  EXPECT_EQ(findResult("t", "quill", mark), 3);
  std::string at = selectedElement("t", "");
  EXPECT_EQ(at, "m1");
  struct Step {
    const char* direction;
    const char* element;
  } steps[] = {{"next", "m2"}, {"next", "m3"}, {"next", "m1"}, {"previous", "m3"}};
  // From m1 the steps go to m2 and m3, wrap forward to m1, then wrap backward to m3. Two steps in
  // a row must not end in the same element: selectedElement waits for a change and would run into
  // its timeout.
  for (const Step& step : steps) {
    find("t", "quill", step.direction);
    at = selectedElement("t", at);
    EXPECT_EQ(at, step.element) << step.direction;
  }

  mark = events.size();
  find("t", "kestrel", "first");
  EXPECT_EQ(findResult("t", "kestrel", mark), 0);
  // One mark serves both searches, because findResult tells them apart by query. The second is
  // asked without waiting for the first. The letter "e" occurs five times on the page: in
  // "Another", "QUILLED" and "pens", and twice in "here".
  mark = events.size();
  find("t", "e", "first");
  find("t", "nothing", "first");
  // Each count names its own query, in the order they were asked for.
  EXPECT_GT(findResult("t", "e", mark), 3);
  EXPECT_EQ(findResult("t", "nothing", mark), 1);
  EXPECT_EQ(call("stopFind", Value::map({{"tileId", "t"}})).index(), 0u);
  EXPECT_EQ(call("findInPage", Value::map({{"tileId", "missing"}, {"query", "x"}})).index(), 0u)
      << "a tile without a view is no failure";
}

TEST_F(PageToolsHostTest, ZoomIsTheTilesThroughNewViewsAndANewSession) {
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/find")}, {"zoom", 2.0}}));
  // No zoom is passed here, so the level of 2.0 can only come from the creation call before it.
  embed("t", server.url("/find"));
  ASSERT_TRUE(waitForState("t", "finish"));
  EXPECT_DOUBLE_EQ(zoomOf("t"), 2.0) << "made at its level";
  // innerWidth counts CSS pixels, which grow with the zoom: a view 800 pixels wide reports 400 at
  // level 2 and 800 at level 1. The wait asks for more than 400 * 3 / 2 = 600, leaving room for
  // rounding.
  const int zoomedWidth = std::stoi(evaluate("t", "String(window.innerWidth)"));
  call("setZoom", Value::map({{"tileId", "t"}, {"zoom", 1.0}}));
  ASSERT_TRUE(iterateUntil([&] {
    return std::stoi(evaluate("t", "String(window.innerWidth)")) > zoomedWidth * 3 / 2;
  })) << "the page lays out at the new scale";

  // Fractions and whole numbers are both taken, and 40 is held at the upper limit of 3. A negative
  // number and a text both end at 1.
  struct Case {
    Value zoom;
    double level;
  } cases[] = {{Value(0.5), 0.5},
               {Value(std::int64_t{3}), 3.0},
               {Value(40.0), 3.0},
               {Value(-1.0), 1.0},
               {Value("2"), 1.0}};
  for (const Case& c : cases) {
    // Back to 1 before each case, so that the level left by the case before cannot pass for this
    // one's.
    call("setZoom", Value::map({{"tileId", "t"}, {"zoom", 1.0}}));
    call("setZoom", Value::map({{"tileId", "t"}, {"zoom", c.zoom}}));
    EXPECT_DOUBLE_EQ(zoomOf("t"), c.level) << c.zoom.toText();
  }

  call("setZoom", Value::map({{"tileId", "t"}, {"zoom", 1.5}}));
  // Forgetting the passwords replaces the view in a new session; a profile switch disposes of
  // it and makes another. Both keep the tile's level.
  call("clearCredentials", Value::map({{"tileId", ""}}));
  EXPECT_DOUBLE_EQ(zoomOf("t"), 1.5);
  call("disposeWebView", Value::map({{"tileId", "t"}}));
  // Creates the view in another profile and names no zoom, so 1.5 must have been kept with the
  // tile and not with the view or its session.
  call("createWebView",
       Value::map({{"tileId", "t"}, {"url", server.url("/find")}, {"profileId", "2"}}));
  EXPECT_DOUBLE_EQ(zoomOf("t"), 1.5);
  // A level set before the view exists waits for it.
  call("setZoom", Value::map({{"tileId", "later"}, {"zoom", 0.8}}));
  call("createWebView", Value::map({{"tileId", "later"}, {"url", server.url("/find")}}));
  EXPECT_DOUBLE_EQ(zoomOf("later"), 0.8);
}

TEST_F(PageToolsHostTest, PrintingToAFileWritesAPdfWithThePagesText) {
  open("t", "/print");
  const std::string path = home.home() + "/page.pdf";
  GUri* uri =
      g_uri_build(G_URI_FLAGS_NONE, "file", nullptr, nullptr, -1, path.c_str(), nullptr, nullptr);
  gchar* uriText = g_uri_to_string(uri);
  // Empty until the callback has run, which keeps "not finished" apart from "failed". The callback
  // writes to these locals while iterateUntil runs the main loop.
  std::optional<bool> printed;
  std::string error;
  PageToolsHandler::printToFile(manager->webView("t"), uriText, [&](bool ok, std::string why) {
    printed = ok;
    error = std::move(why);
  });
  g_free(uriText);
  g_uri_unref(uri);
  ASSERT_TRUE(iterateUntil([&] { return printed.has_value(); }, std::chrono::seconds(60)));
  ASSERT_TRUE(*printed) << error;

  gchar* out = nullptr;
  gint status = -1;
  const std::string command = "pdftotext '" + path + "' -";
  // The call succeeds once the program has run, whatever its exit status, so the status is checked
  // separately below. The "-" sends the text to standard output, and the quotes keep a path with
  // spaces in one argument.
  ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), &out, nullptr, &status, nullptr));
  const std::string text = out ? out : "";
  g_free(out);
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "pdftotext failed";
  EXPECT_NE(text.find("Printed by Quill"), std::string::npos) << text;
  EXPECT_NE(text.find("Kestrel over the marsh."), std::string::npos) << text;
}

}  // namespace
}  // namespace quill
