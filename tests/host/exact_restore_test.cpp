#include <webkit/webkit.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app_on_host_fixture.h"
#include "core/config/session_store.h"
#include "core/config/tile_state_store.h"
#include "host/webview_session_state.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::TestHttpServer;

std::string tallPage(const std::string& name) {
  return "<html><head><title>" + name + "</title></head><body style=\"height: 6000px\"><h1>" +
         name + "</h1></body></html>";
}

// Whether the opaque state holds the 32-bit number, as WebKit encodes a scroll offset: the state
// changes for other reasons too, so only this says that the scroll has been noted.
bool stateHoldsNumber(const std::string& state, std::int32_t number) {
  gsize size = 0;
  guchar* decoded = g_base64_decode(state.c_str(), &size);
  const std::string bytes(reinterpret_cast<const char*>(decoded), size);
  g_free(decoded);
  char encoded[sizeof number];
  std::memcpy(encoded, &number, sizeof number);
  return bytes.find(std::string(encoded, sizeof number)) != std::string::npos;
}

class ExactRestoreTest : public testing::AppOnHostTest {
 protected:
  ExactRestoreTest() {
    for (const char* page : {"/one", "/two", "/three"})
      server.handle(page, [page](SoupServerMessage* m) {
        TestHttpServer::respond(m, 200, tallPage(page + 1));
      });
  }

  std::string scrollY(const std::string& tileId) { return evaluate(tileId, "String(scrollY)"); }
};

TEST_F(ExactRestoreTest, BackForwardListScrollAndZoomComeBackAfterARestartLoadingThePageOnce) {
  startApp();
  Task<void> opening = app->browserController().openTile(server.url("/one"));
  std::string tileId = openedTile();
  ASSERT_TRUE(finishedAt("/one"));
  for (const char* page : {"/two", "/three"}) {
    app->submitUrl(*app->tileManager().findTile(tileId), server.url(page));
    ASSERT_TRUE(finishedAt(page)) << page;
  }
  const std::string unscrolled = manager->sessionState(tileId);
  ASSERT_FALSE(unscrolled.empty());
  // Zoomed first, then scrolled, as a reader does: WebKit notes the offset at that zoom.
  app->pageTools().setZoom(tileId, 1.5);
  ASSERT_TRUE(iterateUntil(
      [&] { return webkit_web_view_get_zoom_level(manager->webView(tileId)) == 1.5; }));
  EXPECT_EQ(evaluate(tileId, "window.scrollTo(0, 1500); String(scrollY)"), "1500");
  // WebKit notes the scroll position (in zoomed pixels) in the page's history entry a moment
  // later.
  ASSERT_FALSE(stateHoldsNumber(unscrolled, 2250));
  ASSERT_TRUE(iterateUntil([&] { return stateHoldsNumber(manager->sessionState(tileId), 2250); }));

  quitAndRestart();
  const std::map<std::string, int> requestsBefore = {{"/one", server.requestCount("/one")},
                                                     {"/two", server.requestCount("/two")},
                                                     {"/three", server.requestCount("/three")}};
  tileId = openedTile();
  ASSERT_TRUE(finishedAt("/three"));
  EXPECT_TRUE(iterateUntil([&] { return scrollY(tileId) == "1500"; }))
      << "scrolled to " << scrollY(tileId);
  EXPECT_EQ(webkit_web_view_get_zoom_level(manager->webView(tileId)), 1.5);
  EXPECT_EQ(app->tileManager().findTile(tileId)->zoom, 1.5);
  EXPECT_EQ(server.requestCount("/three"), requestsBefore.at("/three") + 1) << "loaded once";
  EXPECT_EQ(server.requestCount("/one"), requestsBefore.at("/one"));
  EXPECT_EQ(server.requestCount("/two"), requestsBefore.at("/two"));

  Task<void> back = app->browserController().goBack(tileId);
  ASSERT_TRUE(finishedAt("/two"));
  Task<void> backAgain = app->browserController().goBack(tileId);
  ASSERT_TRUE(finishedAt("/one"));
  EXPECT_EQ(app->tileManager().findTile(tileId)->url, server.url("/one"));
  app->tileManager().switchToTile(tileId);
  Task<void> forward = app->browserController().goForward();
  ASSERT_TRUE(finishedAt("/two", 2));
  EXPECT_EQ(app->tileManager().findTile(tileId)->url, server.url("/two"));
}

TEST_F(ExactRestoreTest, AMissingDamagedOrStaleStateLoadsTheAddress) {
  // A good state of another page: the tile has moved on since it was written.
  startApp();
  Task<void> opening = app->browserController().openTile(server.url("/one"));
  const std::string scratch = openedTile();
  ASSERT_TRUE(finishedAt("/one"));
  const std::string otherPage = manager->sessionState(scratch);
  ASSERT_FALSE(otherPage.empty());
  stopApp();
  while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
  rebuildHost();

  struct Case {
    const char* what;
    std::optional<std::string> state;
    bool logged;
  } cases[] = {
      {"missing", std::nullopt, false},
      {"not base64", std::string("%%% not a state %%%"), true},
      {"damaged", std::string("AAAAAAAAAAAAAAAAAAAAAAAA"), true},
      {"of another page", otherPage, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(tileStateDirectory());
    SessionTile saved;
    saved.url = server.url("/two");
    saved.stateKey = "kept";
    SessionData session;
    SessionWorkspace workspace;
    workspace.tiles = {saved};
    session.workspaces.push_back(workspace);
    testing::writeTextFile(sessionPath(), formatJson(session.toJson()));
    if (c.state) testing::writeTextFile(tileStatePath("kept"), *c.state);
    hostLines.clear();
    const int loadsBefore = server.requestCount("/two");

    startApp();
    const std::string tileId = openedTile();
    ASSERT_TRUE(finishedAt("/two")) << c.what;
    EXPECT_EQ(server.requestCount("/two"), loadsBefore + 1) << c.what;
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(manager->webView(tileId));
    EXPECT_EQ(webkit_back_forward_list_get_length(list), 1u) << c.what;
    const auto restoreLines = std::count_if(hostLines.begin(), hostLines.end(), [](auto& line) {
      return line.find("cannot be restored") != std::string::npos;
    });
    EXPECT_EQ(restoreLines, c.logged ? 1 : 0) << c.what;
    stopApp();
    while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
    rebuildHost();
  }
}

}  // namespace
}  // namespace quill
