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

class WorkspacesEndToEndTest : public testing::TempHomeTest {
 protected:
  WorkspacesEndToEndTest() {
    // Each page names itself and reports the keys it is given.
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
      server.handle(std::string("/") + name, [name](SoupServerMessage* message) {
        testing::TestHttpServer::respond(
            message, 200,
            std::string("<title>") + name +
                " page</title><body><script>addEventListener('keydown', e => fetch('/key-" + name +
                "-' + e.key))</script></body>");
      });
    }
  }
  testing::TestHttpServer server;
};

TEST_F(WorkspacesEndToEndTest, KeysSwitchWorkspacesAndTheSwitcherPutsTheKeyboardInTheChosenPage) {
  testing::writeTextFile(
      sessionPath(),
      R"({"activeWorkspaceId": "0", "workspaces": [{"workspaceId": "0", "tiles": [{"url": ")" +
          server.url("/Alpha") +
          R"("}]}, {"workspaceId": "1", "name": "Second", "tiles": [{"url": ")" +
          server.url("/Beta") + R"("}]}]})");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow());
  ASSERT_TRUE(iterateUntil([] { return windowNamed("Alpha page"); }, seconds(30)))
      << "the active workspace is shown\n"
      << browser.log();
  ASSERT_TRUE(xdotool({"key", "ctrl+Next"}));
  ASSERT_TRUE(iterateUntil([] { return windowNamed("Beta page"); }, seconds(20)))
      << "Ctrl+Page Down shows the next workspace\n"
      << browser.log();
  ASSERT_TRUE(xdotool({"key", "ctrl+alt+1"}));
  ASSERT_TRUE(iterateUntil([] { return windowNamed("Alpha page"); }, seconds(20)))
      << "Ctrl+Alt+1 shows the first";

  ASSERT_TRUE(xdotool({"key", "ctrl+k"}));
  ASSERT_TRUE(iterateUntil(
      [&] { return browser.log().find("[Hotkeys] KeyDown K") != std::string::npos; }, seconds(10)));
  ASSERT_TRUE(xdotool({"type", "--delay", "40", "beta"}));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(iterateUntil([] { return windowNamed("Beta page"); }, seconds(20)))
      << "Enter shows the chosen page's workspace\n"
      << browser.log();
  ASSERT_TRUE(iterateUntil(
      [&] {
        xdotool({"key", "x"});
        return server.requestCount("/key-Beta-x") >= 1;
      },
      seconds(20)))
      << "the keyboard is in the chosen page";
  EXPECT_EQ(server.requestCount("/key-Alpha-x"), 0);
  ASSERT_TRUE(browser.terminate());
  EXPECT_TRUE(browser.exitedCleanly());
  const auto session = parseSessionText(testing::readTextFile(sessionPath()));
  ASSERT_TRUE(session);
  ASSERT_EQ(session->workspaces.size(), 2u);
  EXPECT_EQ(session->workspaces[1].name, "Second");
  EXPECT_EQ(session->activeWorkspaceId, session->workspaces[1].workspaceId);
}

TEST_F(WorkspacesEndToEndTest,
       ControlTabMovesThroughTheTilesInScreenOrderAndWrapsWithoutReachingThePages) {
  testing::writeTextFile(
      sessionPath(),
      R"({"activeWorkspaceId": "0", "workspaces": [{"workspaceId": "0", "tiles": [{"url": ")" +
          server.url("/Alpha") + R"("}, {"url": ")" + server.url("/Beta") + R"("}, {"url": ")" +
          server.url("/Gamma") + R"("}]}]})");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow());
  ASSERT_TRUE(iterateUntil([] { return windowNamed("Alpha page"); }, seconds(30))) << browser.log();
  struct Step {
    const char* keys;
    const char* shown;
  } steps[] = {{"ctrl+Tab", "Beta page"},
               {"ctrl+Tab", "Gamma page"},
               {"ctrl+Tab", "Alpha page"},
               {"ctrl+shift+Tab", "Gamma page"}};
  for (const Step& step : steps) {
    ASSERT_TRUE(xdotool({"key", step.keys}));
    ASSERT_TRUE(iterateUntil([&] { return windowNamed(step.shown); }, seconds(20)))
        << step.keys << " shows " << step.shown << "\n"
        << browser.log();
  }
  for (const char* name : {"Alpha", "Beta", "Gamma"})
    EXPECT_EQ(server.requestCount(std::string("/key-") + name + "-Tab"), 0)
        << "the pages never get the key";
  ASSERT_TRUE(browser.terminate());
  EXPECT_TRUE(browser.exitedCleanly());
}

}  // namespace
}  // namespace quill
