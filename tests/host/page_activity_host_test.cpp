/*
 * Loads small pages from a local test server into a tile and checks what the host reports about
 * them: load progress and audio state. The tests read the recorded `events`, either waiting for a
 * match or walking the list, and an index taken before an action keeps earlier reports from
 * matching. Muting is checked twice, in the reports and on the WebKit view itself.
 */
#include <string>
#include <variant>

#include "host_fixture.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::iterateUntil;
using testing::TestHttpServer;

// A tone from the page's own script: no file to fetch.
constexpr const char* kTonePage =
    "<html><body><p>Tone</p><script>"
    "const context = new AudioContext();"
    "const tone = context.createOscillator();"
    "tone.connect(context.destination); tone.start();"
    "</script></body></html>";

class PageActivityHostTest : public HostTest {
 protected:
  PageActivityHostTest() {
    server.handle("/tone",
                  [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, kTonePage); });
    server.handle("/quiet", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "<html><body><img src='/image'>Quiet</body></html>");
    });
    // Just the six signature bytes, with no picture data behind them.
    server.handle("/image", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "GIF89a", "image/gif");
    });
  }

  // Both flags must match in one report. With `from` left at 0, a report recorded before the call
  // counts too.
  std::optional<MethodCall> audioState(bool playing, bool muted, std::size_t from = 0) {
    return waitForEvent(
        [&](const MethodCall& e) {
          return e.method == "audioState" && e.arguments["playing"].asBool() == playing &&
                 e.arguments["muted"].asBool() == muted;
        },
        from);
  }
  void setMuted(bool muted) {
    const MethodResponse reply = call("setMuted", Value::map({{"tileId", "t"}, {"muted", muted}}));
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(std::holds_alternative<MethodSuccess>(reply));
  }
  bool engineMuted() { return webkit_web_view_get_is_muted(manager->webView("t")) != FALSE; }
};

TEST_F(PageActivityHostTest, TheLoadsProgressGoesUpToItsEndAndTheEndIsReported) {
  embed("t", server.url("/quiet"));
  ASSERT_TRUE(waitForState("t", "finish"));
  const auto ended = waitForEvent([](const MethodCall& e) {
    return e.method == "loadProgress" && !e.arguments["loading"].asBool();
  });
  ASSERT_TRUE(ended);
  EXPECT_DOUBLE_EQ(ended->arguments["progress"].asDouble(), 1.0);
  // Below any valid progress, so the first report passes whatever its value. Equal steps pass as
  // well: 0.1, 0.5, 0.5 is fine, while 0.5, 0.3 fails.
  double last = -1;
  bool sawLoading = false;
  for (const MethodCall& e : events) {
    // The report that ends the load is left out, having been checked above.
    if (e.method != "loadProgress" || !e.arguments["loading"].asBool()) continue;
    sawLoading = true;
    const double progress = e.arguments["progress"].asDouble();
    EXPECT_GE(progress, last) << "the line never runs back within a load";
    EXPECT_LE(progress, 1.0);
    last = progress;
  }
  EXPECT_TRUE(sawLoading) << "the line shows while the page loads";
}

TEST_F(PageActivityHostTest, MutingSilencesAPlayingTileAndUnmutingLetsItBeHeardAgain) {
  embed("t", server.url("/tone"));
  ASSERT_TRUE(waitForState("t", "finish"));
  // The engine holds a page's sound until the user acts in it; a script the app runs counts.
  evaluate("t", "context.resume(); 'resumed'");
  ASSERT_TRUE(iterateUntil([&] { return evaluate("t", "context.state") == "running"; }));
  ASSERT_TRUE(audioState(true, false)) << "the page plays";
  EXPECT_FALSE(engineMuted());

  std::size_t from = events.size();
  setMuted(true);
  EXPECT_TRUE(engineMuted());
  ASSERT_TRUE(audioState(true, true, from)) << "still playing, but muted";

  // A fresh mark is needed: the report of playing unmuted from before the muting would otherwise
  // satisfy the last wait at once.
  from = events.size();
  setMuted(false);
  EXPECT_FALSE(engineMuted());
  EXPECT_TRUE(audioState(true, false, from));

  const MethodResponse unknown =
      call("setMuted", Value::map({{"tileId", "none"}, {"muted", true}}));
  EXPECT_TRUE(std::holds_alternative<MethodFailure>(unknown)) << "no view, no silence";
  // A known tile but no `muted` value: the call has to fail and leave the view unmuted, as the
  // last check confirms.
  const MethodResponse unnamed = call("setMuted", Value::map({{"tileId", "t"}}));
  EXPECT_TRUE(std::holds_alternative<MethodFailure>(unnamed));
  EXPECT_FALSE(engineMuted());
}

}  // namespace
}  // namespace quill
