// A tile put to sleep loses its view and gets it back, loaded once, at its place; a page that
// still needs its view keeps it. On real WebKit views against the test's own server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app_on_host_fixture.h"
#include "host_fixture.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::iterateUntil;
using testing::TestHttpServer;

// Whether the opaque state holds the 32-bit number, as WebKit encodes a scroll offset.
bool stateHoldsNumber(const std::string& state, std::int32_t number) {
  // The state is base64 text around binary data whose layout is not relied on: the number's four
  // bytes may stand anywhere in it.
  gsize size = 0;
  guchar* decoded = g_base64_decode(state.c_str(), &size);
  const std::string bytes(reinterpret_cast<const char*>(decoded), size);
  g_free(decoded);
  char encoded[sizeof number];
  // The number is compared in the machine's own byte order: 1200 is 0x4B0, so b0 04 00 00 on a
  // little-endian machine. The strings are built with explicit lengths, because they would
  // otherwise end at the first zero byte.
  std::memcpy(encoded, &number, sizeof number);
  return bytes.find(std::string(encoded, sizeof number)) != std::string::npos;
}

// Both pages are 6000 pixels high so that there is room to scroll, and their fields have the ids f
// and t, by which the scripts below reach them. Each handler copies the page pointer, as it runs
// long after the loop; page + 1 drops the slash, giving the title one or two.
void servePages(TestHttpServer& server) {
  for (const char* page : {"/one", "/two"})
    server.handle(page, [page](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              std::string("<title>") + (page + 1) +
                                  "</title><body style='height: 6000px'><input id=f>"
                                  "<textarea id=t>as served</textarea></body>");
    });
}

class TileSleepTest : public testing::AppOnHostTest {
 protected:
  TileSleepTest() { servePages(server); }
};

TEST_F(TileSleepTest, ATileAsleepWakesWhenShownLoadedOnceAtItsPlaceWithItsBackForwardList) {
  startApp();
  Task<void> opening = app->browserController().openTile(server.url("/one"));
  const std::string tileId = openedTile();
  ASSERT_TRUE(finishedAt("/one"));
  app->navigation().submitUrl(*app->tileManager().findTile(tileId), server.url("/two"));
  ASSERT_TRUE(finishedAt("/two"));
  EXPECT_EQ(evaluate(tileId, "window.scrollTo(0, 1200); String(scrollY)"), "1200");
  // WebKit notes the offset in the page's history entry a moment later.
  ASSERT_TRUE(iterateUntil([&] { return stateHoldsNumber(manager->sessionState(tileId), 1200); }));

  // The new workspace takes the tile off the screen, and switching back to workspace 0 further
  // down shows it again. The short delay keeps the test from waiting for the usual one.
  app->tileManager().addWorkspace();
  app->tileSleeper().setSleepAfter(milliseconds(100));
  ASSERT_TRUE(iterateUntil([&] { return app->tileSleeper().isAsleep(tileId); }));
  EXPECT_EQ(manager->webView(tileId), nullptr) << "its view is gone";
  // Counted while the tile sleeps, so that the difference afterwards is what waking alone fetched:
  // the displayed page once, and the page behind it in the history not at all.
  const int oneBefore = server.requestCount("/one");
  const int twoBefore = server.requestCount("/two");

  app->tileManager().switchToWorkspace(0);
  ASSERT_TRUE(finishedAt("/two", 2));
  // The scroll position may be restored only after the load has finished, so it is polled and not
  // read once.
  EXPECT_TRUE(iterateUntil([&] { return evaluate(tileId, "String(scrollY)") == "1200"; }))
      << "scrolled to " << evaluate(tileId, "String(scrollY)");
  EXPECT_EQ(server.requestCount("/two"), twoBefore + 1) << "loaded once";
  EXPECT_EQ(server.requestCount("/one"), oneBefore);
  EXPECT_FALSE(app->tileSleeper().isAsleep(tileId));

  // The view made on waking has not visited /one itself, so going back works only if the history
  // came over with the saved state.
  Task<void> back = app->browserController().goBack(tileId);
  ASSERT_TRUE(finishedAt("/one", 2));
  EXPECT_EQ(app->tileManager().findTile(tileId)->url, server.url("/one"));
}

class WakefulPageTest : public testing::HostTest {
 protected:
  WakefulPageTest() { servePages(server); }

  // A failed call is turned into noView with a marker as its state. No case in the table below
  // expects noView, so there it shows up as a mismatch.
  SleepWebViewReply sleep(const std::string& tileId) {
    const MethodResponse response = call("sleepWebView", Value::map({{"tileId", tileId}}));
    const auto* success = std::get_if<MethodSuccess>(&response);
    return success ? SleepWebViewReply::decode(success->result)
                   : SleepWebViewReply{WakefulReason::noView, "(failed)"};
  }
};

TEST_F(WakefulPageTest, APageThatStillNeedsItsViewKeepsItAndACalmOneLetsItGo) {
  // The text area is served with text in it, so its case is about a change and not about being
  // filled. The alert is put off with a timeout so that it does not block the script that asks for
  // it, and an oscillator gives sound without a media file.
  struct Case {
    const char* what;
    const char* script;
    WakefulReason keptAwakeBy;
  } cases[] = {
      {"calm", "", WakefulReason::none},
      {"text typed into a field", "f.value = 'half a reply'", WakefulReason::formText},
      {"a text area changed", "t.value = 'as served, and more'", WakefulReason::formText},
      {"a question for the user", "Notification.requestPermission()", WakefulReason::question},
      {"a dialog waiting", "setTimeout(() => alert('still here?'), 0)", WakefulReason::dialog},
      {"audio playing",
       "const c = new AudioContext(); const o = c.createOscillator(); o.connect(c.destination); "
       "o.start(); c.resume()",
       WakefulReason::audio},
  };
  embed("user", server.url("/one"));
  ASSERT_TRUE(waitForState("user", "finish"));
  // Another tile is made the active one, so none of the tiles put to sleep below is.
  call("setActiveTile", Value::map({{"tileId", "user"}}));
  int tile = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tileId = "t" + std::to_string(++tile);
    embed(tileId, server.url("/two"));
    ASSERT_TRUE(waitForState(tileId, "finish"));
    // Taken before the script runs, so that an event it causes at once is not missed and those of
    // earlier cases do not count.
    const std::size_t mark = events.size();
    if (*c.script) manager->executeJS(tileId, c.script);
    // Questions, sound and dialogs come some time after the script was handed over. Asking for
    // sleep before their sign is seen could find the page still calm and take its view away.
    if (c.keptAwakeBy == WakefulReason::question) {
      ASSERT_TRUE(
          waitForEvent([](const MethodCall& e) { return e.method == "permissionRequest"; }, mark));
    } else if (c.keptAwakeBy == WakefulReason::audio) {
      ASSERT_TRUE(
          iterateUntil([&] { return webkit_web_view_is_playing_audio(manager->webView(tileId)); }));
    } else if (c.keptAwakeBy == WakefulReason::dialog) {
      ASSERT_TRUE(
          waitForEvent([](const MethodCall& e) { return e.method == "pageDialogWaiting"; }, mark));
    }

    const SleepWebViewReply reply = sleep(tileId);
    EXPECT_EQ(reply.keptAwakeBy, c.keptAwakeBy);
    if (c.keptAwakeBy == WakefulReason::none) {
      EXPECT_FALSE(reply.sessionState.empty());
      EXPECT_EQ(manager->webView(tileId), nullptr);
    } else {
      EXPECT_NE(manager->webView(tileId), nullptr) << "the page keeps its view";
      // Ends the sound or dialog of this case before the next one starts. The calm page needs no
      // such call, as its view is already gone.
      call("disposeWebView", Value::map({{"tileId", tileId}}));
    }
  }
  EXPECT_EQ(sleep("none").keptAwakeBy, WakefulReason::noView);
}

}  // namespace
}  // namespace quill
