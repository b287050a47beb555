/*
 * Checks which pages the browser requests at startup when the session holds two workspaces, and
 * which only after a switch. The server's request counts are the evidence, window titles show
 * which page is active, and the session file is parsed at the end to see that both workspaces
 * survived.
 */
#include <gtest/gtest.h>

#include <string>

#include "browser_process.h"
#include "core/config/session_store.h"
#include "main_loop_wait.h"
#include "temp_home.h"
#include "test_http_server.h"
#include "xdotool.h"

namespace quill {
namespace {

using std::chrono::seconds;
using testing::BrowserProcess;
using testing::iterateUntil;
using testing::xdotool;

bool windowNamed(const std::string& title) {
  return xdotool({"search", "--name", "^" + title + " — Quill Browser$"});
}

class SleepingTilesEndToEndTest : public testing::TempHomeTest {
 protected:
  SleepingTilesEndToEndTest() {
    for (const char* name : {"Shown1", "Shown2", "Later1", "Later2"}) {
      // The name is captured by value because the handler runs long after the loop has moved on.
      server.handle(std::string("/") + name, [name](SoupServerMessage* message) {
        testing::TestHttpServer::respond(message, 200,
                                         std::string("<title>") + name + " page</title>");
      });
    }
  }
  std::string tile(const char* path) { return R"({"url": ")" + server.url(path) + R"("})"; }
  testing::TestHttpServer server;
};

TEST_F(SleepingTilesEndToEndTest, OnlyTheShownWorkspacesPagesLoadAtTheStartTheOthersWhenShown) {
  // The active workspace is the second in the list, so loading simply the first one would fail the
  // test.
  testing::writeTextFile(
      sessionPath(),
      R"({"activeWorkspaceId": "1", "workspaces": [{"workspaceId": "0", "tiles": [)" +
          tile("/Later1") + ", " + tile("/Later2") + R"(]}, {"workspaceId": "1", "tiles": [)" +
          tile("/Shown1") + ", " + tile("/Shown2") + "]}]}");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow());
  // The counts must equal 1, so a page requested twice lets the wait time out.
  ASSERT_TRUE(iterateUntil(
      [&] { return server.requestCount("/Shown1") == 1 && server.requestCount("/Shown2") == 1; },
      seconds(30)))
      << browser.log();
  // Waiting for the title also gives a wrongly started load time to reach the server before the
  // zero counts are checked.
  ASSERT_TRUE(iterateUntil([] { return windowNamed("Shown1 page"); }, seconds(20)));
  EXPECT_EQ(server.requestCount("/Later1"), 0) << "a workspace not shown waits";
  EXPECT_EQ(server.requestCount("/Later2"), 0);

  // Prior is the Page Up key; here it leads from workspace "1" back to "0".
  ASSERT_TRUE(xdotool({"key", "ctrl+Prior"}));
  ASSERT_TRUE(iterateUntil(
      [&] { return server.requestCount("/Later1") == 1 && server.requestCount("/Later2") == 1; },
      seconds(30)))
      << "shown, its pages load\n"
      << browser.log();
  ASSERT_TRUE(iterateUntil([] { return windowNamed("Later1 page"); }, seconds(20)));
  ASSERT_TRUE(browser.terminate());
  EXPECT_TRUE(browser.exitedCleanly());
  // Checked after the exit, so that a reload at any time during the run would count.
  EXPECT_EQ(server.requestCount("/Later1"), 1) << "loaded once";
  EXPECT_EQ(server.requestCount("/Shown1"), 1);
  const auto session = parseSessionText(testing::readTextFile(sessionPath()));
  ASSERT_TRUE(session);
  ASSERT_EQ(session->workspaces.size(), 2u);
  EXPECT_EQ(session->workspaces[0].tiles.size(), 2u);
  EXPECT_EQ(session->workspaces[1].tiles.size(), 2u);
}

}  // namespace
}  // namespace quill
