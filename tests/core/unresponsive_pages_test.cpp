#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_harness.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

// The app over the stand-in host with two tiles showing pages.
class UnresponsivePagesTest : public testing::TempHomeTest {
 protected:
  UnresponsivePagesTest() {
    AppConfig config;
    config.layout.tiles = 4;
    harness = std::make_unique<AppHarness>(config);
    harness->start();
    for (const char* url : {"https://spin.example/", "https://calm.example/"}) {
      harness->run(app().browserController().openTile(url));
      const std::string tileId = harness->tileIds().back();
      harness->host.sendNavigationEvent(tileId, url, "commit");
      harness->host.sendNavigationEvent(tileId, url, "finish");
    }
    ids = harness->tileIds();
    harness->settle();
    pages().addListener([this] { ++changes; });
    harness->host.clearCalls();
  }

  BrowserAppState& app() { return harness->app(); }
  UnresponsivePages& pages() { return app().unresponsivePages(); }
  void report(const std::string& tileId, bool responsive) {
    harness->host.sendEvent("pageResponsivenessChanged",
                            Value::map({{"tileId", tileId}, {"responsive", responsive}}));
    harness->settle();
  }
  std::vector<std::string> hostCalls() const {
    std::vector<std::string> summary = harness->host.callSummary();
    std::erase_if(summary,
                  [](const std::string& call) { return call.rfind("sessionState", 0) == 0; });
    return summary;
  }

  std::unique_ptr<AppHarness> harness;
  std::vector<std::string> ids;
  int changes = 0;
};

TEST_F(UnresponsivePagesTest, TheNoticeFollowsTheHostAndWaitingLastsUntilThePageAnswersAgain) {
  struct Step {
    const char* what;
    std::function<void()> act;
    bool shownInHungTile;
    int changes;
  };
  const std::string hung = ids[0];
  const Step steps[] = {
      {"the page stops answering", [&] { report(hung, false); }, true, 1},
      {"the same report again", [&] { report(hung, false); }, true, 1},
      {"the user waits", [&] { pages().wait(hung); }, false, 2},
      {"still not answering", [&] { report(hung, false); }, false, 2},
      {"it answers", [&] { report(hung, true); }, false, 2},
      {"it stops again", [&] { report(hung, false); }, true, 3},
      {"it answers without anyone waiting", [&] { report(hung, true); }, false, 4},
      {"waiting for a page that answers", [&] { pages().wait(hung); }, false, 4},
      {"it stops once more and the user waits", [&] { report(hung, false), pages().wait(hung); },
       false, 6},
      {"a moment short of the wait's end",
       [&] { harness->loop.advance(UnresponsivePages::kWaitLasts - Milliseconds(1)); }, false, 6},
      {"still hung when the wait ends", [&] { harness->loop.advance(Milliseconds(1)); }, true, 7},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(pages().noticeShown(hung), step.shownInHungTile);
    EXPECT_FALSE(pages().noticeShown(ids[1])) << "the other tile answers";
    EXPECT_EQ(changes, step.changes);
  }
  EXPECT_TRUE(hostCalls().empty()) << "neither waiting nor a report asks anything of the host";
}

TEST_F(UnresponsivePagesTest, StopEndsThePageItsErrorPageFollowsAndReloadGoesOutAtOnce) {
  const std::string hung = ids[0];
  report(hung, false);
  pages().stop(hung);
  EXPECT_FALSE(pages().noticeShown(hung)) << "the notice goes with the click";
  harness->settle();
  EXPECT_EQ(hostCalls(), std::vector<std::string>{"stopPage " + hung});

  harness->host.sendEvent(
      "navigationError",
      Value::map({{"tileId", hung},
                  {"url", "https://spin.example/"},
                  {"domain", "WebProcessTerminated"},
                  {"code", 2},
                  {"message", "The page was stopped because it was not responding."}}));
  report(hung, true);
  ASSERT_TRUE(app().pageStates().navigationFailure(hung));
  EXPECT_EQ(app().pageStates().navigationFailure(hung)->message,
            "The page was stopped because it was not responding.");
  EXPECT_FALSE(app().pageStates().isLoading(hung)) << "the bar offers Reload";
  EXPECT_EQ(app().pageStates().navigationFailure(ids[1]), std::nullopt);

  // A load asked for in a hung tile: the host ends the process first, the app waits for nothing.
  report(hung, false);
  harness->host.clearCalls();
  harness->run(app().browserController().reload(hung));
  app().navigation().submitUrl(*app().tileManager().findTile(hung), "calm.example/next");
  harness->settle();
  EXPECT_EQ(hostCalls(), (std::vector<std::string>{"reload " + hung, "navigate " + hung}));
}

TEST_F(UnresponsivePagesTest, ClosedTilesAreForgottenAndAFailedStopIsLogged) {
  testing::LogCapture log;
  report(ids[0], false);
  harness->host.failMethod("stopPage");
  pages().stop(ids[0]);
  harness->settle();
  EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const std::string& line) {
    return line.rfind("Stopping the page that is not responding failed:", 0) == 0;
  }));

  report(ids[1], false);
  harness->run(app().browserController().closeTile(ids[1]));
  EXPECT_FALSE(pages().noticeShown(ids[1]));
  const int before = changes;
  report(ids[1], false);
  report("unknown", false);
  EXPECT_FALSE(pages().noticeShown(ids[1])) << "a late report for a closed tile";
  EXPECT_EQ(changes, before);
}

}  // namespace
}  // namespace quill
