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

bool windowShown(const std::string& name) {
  return xdotool({"search", "--onlyvisible", "--name", name});
}

class PageToolsEndToEndTest : public testing::TempHomeTest {
 protected:
  testing::TestHttpServer server;
};

// The toolkit's inspector answers Control+Shift+I by default (its keybinding setting is on):
// in the program the engine's inspector does, for the page of the active tile.
TEST_F(PageToolsEndToEndTest, ControlShiftIOpensTheWebInspectorAndNeverTheToolkitsOwn) {
  server.handle("/inspected", [](SoupServerMessage* message) {
    testing::TestHttpServer::respond(message, 200, "<html><body>inspected</body></html>");
  });
  testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" +
                                            server.url("/inspected") + R"("}]}]})");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow()) << browser.log();
  ASSERT_TRUE(iterateUntil([&] { return server.requestCount("/inspected") > 0; }, seconds(30)));
  ASSERT_TRUE(iterateUntil(
      [&] { return browser.log().find("finish " + server.url("/inspected")) != std::string::npos; },
      seconds(30)))
      << browser.log();
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+i"}));
  // Docked in the tile where there is room, else in a window of its own.
  ASSERT_TRUE(iterateUntil(
      [&] { return browser.log().find("Inspector of tile ") != std::string::npos; }, seconds(30)))
      << browser.log();
  EXPECT_FALSE(windowShown("GTK Inspector"));
  EXPECT_NE(browser.log().find("Showing the inspector"), std::string::npos);
  ASSERT_TRUE(browser.terminate());
  EXPECT_TRUE(browser.exitedCleanly()) << browser.log();
}

}  // namespace
}  // namespace quill
