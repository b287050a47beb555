/*
 * Runs the app against a local HTTP server and real WebKit views to check what comes back from a
 * tile's stored state. A test drives a tile, takes the app down, starts it again and compares the
 * view with what was there before. Some cases replace the files on disk between two runs to choose
 * what the next start finds. The server lives through the restarts, so its request counts and
 * recorded methods tell a restored page from one fetched twice and show whether a form was sent
 * again. Tile ids are asked for anew after a restart, and widgets of the old run are not used
 * again.
 */
#include <webkit/webkit.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app_on_host_fixture.h"
#include "core/config/session_store.h"
#include "core/config/settings_loader.h"
#include "core/config/tile_state_store.h"
#include "host/webview_session_state.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::TestHttpServer;

// The 6000px body gives the page room to scroll; on a short page the browser would clamp
// scrollTo(0, 1500) to a smaller offset.
std::string tallPage(const std::string& name) {
  return "<html><head><title>" + name + "</title></head><body style=\"height: 6000px\"><h1>" +
         name + "</h1></body></html>";
}

// Whether the opaque state holds the 32-bit number, as WebKit encodes a scroll offset: the state
// changes for other reasons too, so only this says that the scroll has been noted.
bool stateHoldsNumber(const std::string& state, std::int32_t number) {
  gsize size = 0;
  guchar* decoded = g_base64_decode(state.c_str(), &size);
  // Built from pointer and length because the decoded state is binary: a constructor that stops at
  // the first zero byte would cut it short.
  const std::string bytes(reinterpret_cast<const char*>(decoded), size);
  g_free(decoded);
  char encoded[sizeof number];
  // The number is compared as its raw bytes in the machine's own order: on a little-endian machine
  // 2250 (0x08CA) is searched for as CA 08 00 00. A match at any position counts, so a caller has
  // to rule out a chance match in an earlier state first.
  std::memcpy(encoded, &number, sizeof number);
  return bytes.find(std::string(encoded, sizeof number)) != std::string::npos;
}

class ExactRestoreTest : public testing::AppOnHostTest {
 protected:
  ExactRestoreTest() {
    for (const char* page : {"/one", "/two", "/three"})
      server.handle(page, [page](SoupServerMessage* m) {
        // Adding 1 skips the leading slash, so "/one" gets the title "one". The lambda may keep
        // the bare pointer because it points into a string literal, which lives as long as the
        // program.
        TestHttpServer::respond(m, 200, tallPage(page + 1));
      });
  }

  std::string scrollY(const std::string& tileId) { return evaluate(tileId, "String(scrollY)"); }
};

// Builds the history /one, /two, /three in one tile, zooms and scrolls the last page, restarts,
// and then walks the restored list back and forward to show that its entries can be loaded and are
// not just counted.
TEST_F(ExactRestoreTest, BackForwardListScrollAndZoomComeBackAfterARestartLoadingThePageOnce) {
  startApp();
  Task<void> opening = app->browserController().openTile(server.url("/one"));
  std::string tileId = openedTile();
  ASSERT_TRUE(finishedAt("/one"));
  for (const char* page : {"/two", "/three"}) {
    app->navigation().submitUrl(*app->tileManager().findTile(tileId), server.url(page));
    ASSERT_TRUE(finishedAt(page)) << page;
  }
  // Taken before the scroll as a baseline: the later check for 2250 means something only if this
  // state does not hold that number already.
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
  // The page scrolls to 1500 CSS pixels at zoom 1.5, and 1500 * 1.5 = 2250. The restart has to
  // wait for this, as quitting sooner could store a state that still has the old offset.
  ASSERT_TRUE(iterateUntil([&] { return stateHoldsNumber(manager->sessionState(tileId), 2250); }));

  quitAndRestart();
  // Counted before the restored page's own request arrives, so the +1 expected for /three below is
  // exactly that load.
  const std::map<std::string, int> requestsBefore = {{"/one", server.requestCount("/one")},
                                                     {"/two", server.requestCount("/two")},
                                                     {"/three", server.requestCount("/three")}};
  tileId = openedTile();
  ASSERT_TRUE(finishedAt("/three"));
  // Polled, because the scroll offset may be applied only after the load has finished.
  EXPECT_TRUE(iterateUntil([&] { return scrollY(tileId) == "1500"; }))
      << "scrolled to " << scrollY(tileId);
  EXPECT_EQ(webkit_web_view_get_zoom_level(manager->webView(tileId)), 1.5);
  // The zoom is kept in two places, the WebKit view and the app's own tile record, and both have
  // to agree after the restart.
  EXPECT_EQ(app->tileManager().findTile(tileId)->zoom, 1.5);
  EXPECT_EQ(server.requestCount("/three"), requestsBefore.at("/three") + 1) << "loaded once";
  // Entries behind the current one come back as history alone; an unchanged count shows that they
  // are not fetched until someone goes to them.
  EXPECT_EQ(server.requestCount("/one"), requestsBefore.at("/one"));
  EXPECT_EQ(server.requestCount("/two"), requestsBefore.at("/two"));

  Task<void> back = app->browserController().goBack(tileId);
  ASSERT_TRUE(finishedAt("/two"));
  Task<void> backAgain = app->browserController().goBack(tileId);
  ASSERT_TRUE(finishedAt("/one"));
  EXPECT_EQ(app->tileManager().findTile(tileId)->url, server.url("/one"));
  // goForward() takes no tile id, unlike goBack(), so the tile is made the current one first.
  app->tileManager().switchToTile(tileId);
  Task<void> forward = app->browserController().goForward();
  // /two has already finished once on the way back, so the second argument asks for one more
  // finish than that; without it the earlier load could satisfy the wait.
  ASSERT_TRUE(finishedAt("/two", 2));
  EXPECT_EQ(app->tileManager().findTile(tileId)->url, server.url("/two"));
}

// One run yields a real state for /one. Each case then writes a session by hand whose tile points
// at /two, puts a different state beside it and expects the same outcome: /two loaded once, with a
// fresh history.
TEST_F(ExactRestoreTest, AMissingDamagedOrStaleStateLoadsTheAddress) {
  // A good state of another page: the tile has moved on since it was written.
  startApp();
  Task<void> opening = app->browserController().openTile(server.url("/one"));
  const std::string scratch = openedTile();
  ASSERT_TRUE(finishedAt("/one"));
  // Read while the app is running, since the state is asked of the live view.
  const std::string otherPage = manager->sessionState(scratch);
  ASSERT_FALSE(otherPage.empty());
  stopApp();
  while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
  // The host is rebuilt after the old run's widgets have left the box, so the next start does not
  // add its own beside them.
  rebuildHost();

  struct Case {
    const char* what;
    std::optional<std::string> state;
    // Whether the start should report the state. A tile without a state file is an ordinary case
    // and stays silent; a file that is there but unusable gives one line.
    bool logged;
  } cases[] = {
      {"missing", std::nullopt, false},
      {"not base64", std::string("%%% not a state %%%"), true},
      {"damaged", std::string("AAAAAAAAAAAAAAAAAAAAAAAA"), true},
      {"of another page", otherPage, true},
  };
  for (const Case& c : cases) {
    // All cases use the same key, so a file left by the case before would otherwise be found by
    // this one.
    std::filesystem::remove_all(tileStateDirectory());
    SessionTile saved;
    saved.url = server.url("/two");
    // The key ties the saved tile to its state file: the same "kept" names the file written below.
    saved.stateKey = "kept";
    SessionData session;
    SessionWorkspace workspace;
    workspace.tiles = {saved};
    session.workspaces.push_back(workspace);
    testing::writeTextFile(sessionPath(), formatJson(session.toJson()));
    if (c.state) testing::writeTextFile(tileStatePath("kept"), *c.state);
    // Cleared for each case, so the lines counted below come from this start alone.
    hostLines.clear();
    const int loadsBefore = server.requestCount("/two");

    startApp();
    const std::string tileId = openedTile();
    ASSERT_TRUE(finishedAt("/two")) << c.what;
    // Exactly one more request: a failed restore must neither leave the tile unloaded nor fetch
    // the page twice.
    EXPECT_EQ(server.requestCount("/two"), loadsBefore + 1) << c.what;
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(manager->webView(tileId));
    // The length includes the current entry, so 1 means /two alone. In the last case it also shows
    // that the list holding /one was not taken over.
    EXPECT_EQ(webkit_back_forward_list_get_length(list), 1u) << c.what;
    const auto restoreLines = std::count_if(hostLines.begin(), hostLines.end(), [](auto& line) {
      return line.find("cannot be restored") != std::string::npos;
    });
    EXPECT_EQ(restoreLines, c.logged ? 1 : 0) << c.what;
    // The app is down before the next pass deletes and rewrites the files it works on.
    stopApp();
    while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
    rebuildHost();
  }
}

// A login form whose password goes in the body of a POST, and the page that answers it.
class SubmittedFormTest : public ExactRestoreTest {
 protected:
  // Letters, digits and hyphens only: form encoding leaves these unchanged, so the same text can
  // be searched for in a request body, and it fits inside a quoted JavaScript string.
  static constexpr const char* kPassword = "Sentinel-PW-7c1e";
  SubmittedFormTest() {
    server.handle("/login", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<form method=\"post\" action=\"/signed-in\"><input name=\"user\" "
                              "value=\"ada\"><input type=\"password\" name=\"pw\"></form>");
    });
    server.handle("/signed-in", [this](SoupServerMessage* m) {
      // Recorded for any request to this path, so a resent form would show as a second POST and a
      // plain reload as a GET.
      methods.emplace_back(soup_server_message_get_method(m));
      SoupMessageBody* body = soup_server_message_get_request_body(m);
      // A request without a body may have a null data pointer, which must not reach the
      // std::string constructor.
      bodies.emplace_back(body->data ? std::string(body->data, body->length) : "");
      TestHttpServer::respond(m, 200, tallPage("signed-in"));
    });
  }

  static bool holds(const std::string& state, const std::string& text) {
    gsize size = 0;
    guchar* decoded = g_base64_decode(state.c_str(), &size);
    const std::string bytes(reinterpret_cast<const char*>(decoded), size);
    g_free(decoded);
    // Both forms are searched because base64 hides the text: a password inside an encoded state is
    // visible only after decoding.
    return state.find(text) != std::string::npos || bytes.find(text) != std::string::npos;
  }

  // Whether any tile state on disk holds the text, as it is or base64-decoded.
  bool statesHold(const std::string& text) {
    // The iterator throws if the directory does not exist, so a run must have created it before
    // this is called.
    for (const auto& file : std::filesystem::directory_iterator(tileStateDirectory())) {
      if (holds(testing::readTextFile(file.path().string()), text)) return true;
    }
    return false;
  }

  std::vector<std::string> methods;
  std::vector<std::string> bodies;
};

// The view's list as WebKit serialises it, form bodies and all, as the previous version kept it.
std::string serializedAsItIs(WebKitWebView* view) {
  // The state, the serialised bytes and the encoded text are each released here. The data pointer
  // is only borrowed from the bytes, so the encoding has to be done before they are unreferenced.
  WebKitWebViewSessionState* state = webkit_web_view_get_session_state(view);
  GBytes* bytes = webkit_web_view_session_state_serialize(state);
  gsize size = 0;
  const auto* data = static_cast<const guchar*>(g_bytes_get_data(bytes, &size));
  gchar* encoded = g_base64_encode(data, size);
  std::string text = encoded;
  g_free(encoded);
  g_bytes_unref(bytes);
  webkit_web_view_session_state_unref(state);
  return text;
}

// Goes through the same login twice. The first pass restores the state the app wrote itself; the
// second swaps in WebKit's full serialisation, which does hold the password, and expects the app
// to cope with it and replace it.
TEST_F(SubmittedFormTest, ThePasswordReachesNoFileAndTheRestoredListStillWorks) {
  for (const bool writtenBefore : {false, true}) {
    SCOPED_TRACE(writtenBefore ? "state written by the previous version" : "state written now");
    std::filesystem::remove_all(settingsDirectory());
    methods.clear();
    bodies.clear();
    startApp();
    Task<void> opening = app->browserController().openTile(server.url("/login"));
    std::string tileId = openedTile();
    ASSERT_TRUE(finishedAt("/login"));
    evaluate(tileId, std::string("document.querySelector('[name=pw]').value = '") + kPassword +
                         "'; document.forms[0].submit(); ''");
    ASSERT_TRUE(finishedAt("/signed-in"));
    ASSERT_EQ(methods, std::vector<std::string>{"POST"});
    ASSERT_NE(bodies.at(0).find(kPassword), std::string::npos) << "the form sent it";
    WebKitWebView* view = manager->webView(tileId);
    // The new entry may join the list a little after the load finishes. The two entries are /login
    // and /signed-in, and both must be there before the list is serialised.
    ASSERT_TRUE(iterateUntil([&] {
      return webkit_back_forward_list_get_length(webkit_web_view_get_back_forward_list(view)) == 2;
    }));
    // Taken together with the key while the view still exists; both are needed after the app has
    // quit.
    const std::string asItIs = serializedAsItIs(view);
    const std::string stateKey = app->tileManager().findTile(tileId)->stateKey;

    quitApp();
    EXPECT_FALSE(statesHold(kPassword));
    EXPECT_FALSE(statesHold("user=ada")) << "no form data at all";
    if (writtenBefore) {
      // Proves that the planted state really contains the password, without which the second pass
      // would show nothing.
      ASSERT_TRUE(holds(asItIs, kPassword));
      // Written after quitting, so that the app's own save cannot overwrite it before the next
      // start reads it.
      testing::writeTextFile(tileStatePath(stateKey), asItIs);
    }
    stopApp();
    while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
    rebuildHost();
    startApp();
    tileId = openedTile();
    ASSERT_TRUE(finishedAt("/signed-in"));
    // The POST is from the first run and the GET is the restored entry being loaded, now without
    // its form body.
    EXPECT_EQ(methods, (std::vector<std::string>{"POST", "GET"})) << "the form is not sent again";
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(manager->webView(tileId));
    EXPECT_EQ(webkit_back_forward_list_get_length(list), 2u);
    Task<void> back = app->browserController().goBack(tileId);
    ASSERT_TRUE(finishedAt("/login"));
    EXPECT_EQ(app->tileManager().findTile(tileId)->url, server.url("/login"));
    // What the app keeps of the tile in memory, for undoing its close, holds none either.
    EXPECT_EQ(manager->sessionState(tileId).find(kPassword), std::string::npos);
    quitApp();
    EXPECT_FALSE(statesHold(kPassword)) << "the next state replaces one of before";
    stopApp();
    while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
    rebuildHost();
  }
}

// A login form in a frame: its body sits in the frame's part of the entry.
TEST_F(SubmittedFormTest, AFormSubmittedInAFrameLeavesNoPasswordEither) {
  server.handle("/framed", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200, "<h1>framed</h1><iframe src=\"/login\"></iframe>");
  });
  startApp();
  Task<void> opening = app->browserController().openTile(server.url("/framed"));
  std::string tileId = openedTile();
  ASSERT_TRUE(finishedAt("/framed"));
  // The script can reach into the frame because both pages come from the same server. It polls for
  // the form itself, so the fields exist before they are filled.
  ASSERT_TRUE(iterateUntil([&] {
    return evaluate(tileId,
                    "String(!!document.querySelector('iframe').contentDocument.forms[0])") ==
           "true";
  }));
  evaluate(tileId, std::string("const d = document.querySelector('iframe').contentDocument; "
                               "d.querySelector('[name=pw]').value = '") +
                       kPassword + "'; d.forms[0].submit(); ''");
  ASSERT_TRUE(iterateUntil([&] {
    // Submitting inside the frame leaves the outer page in place but adds a second entry to the
    // view's list.
    return webkit_back_forward_list_get_length(
               webkit_web_view_get_back_forward_list(manager->webView(tileId))) == 2;
  }));
  ASSERT_EQ(methods, std::vector<std::string>{"POST"});
  // Confirms that WebKit's own serialisation has the password in it, so its absence from the files
  // after the restart is a result of what the app stores.
  ASSERT_TRUE(iterateUntil([&] {
    return holds(serializedAsItIs(manager->webView(tileId)), kPassword);
  })) << "the frame's entry holds the body";

  quitAndRestart();
  EXPECT_FALSE(statesHold(kPassword));
  tileId = openedTile();
  ASSERT_TRUE(finishedAt("/framed", 1));
  // The outer page may finish before the frame's request is recorded, so this waits for the second
  // request before looking at its method.
  ASSERT_TRUE(iterateUntil([&] { return methods.size() == 2; }));
  EXPECT_EQ(methods, (std::vector<std::string>{"POST", "GET"})) << "the form is not sent again";
}

}  // namespace
}  // namespace quill
