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

class KeysEndToEndTest : public testing::TempHomeTest {
 protected:
  testing::TestHttpServer server;
};

// Keys of the user's own from the settings file, typed on the real keyboard: Control+L goes to
// the address field instead of changing the layout, the layout moved to Control+Shift+L, and a
// function key opens a tile also while the page has the keys.
TEST_F(KeysEndToEndTest, TheSettingsFilesKeysRunTheCommandsAndTheOldKeyNoLonger) {
  for (const char* path : {"/one", "/two"}) {
    server.handle(path, [](SoupServerMessage* message) {
      testing::TestHttpServer::respond(message, 200, "<html><body>page</body></html>");
    });
  }
  testing::writeTextFile(tempHome.settingsPath(), R"({"keys": {"address field": "<Control>l",
      "change layout": "<Control><Shift>l", "new tile": "F2"}})");
  testing::writeTextFile(
      sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" + server.url("/one") + R"("}]}]})");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow()) << browser.log();
  const auto logged = [&](const std::string& line) {
    return browser.log().find(line) != std::string::npos;
  };
  // The address field is typed over only once the page has come: until then its address
  // may still change.
  ASSERT_TRUE(iterateUntil([&] { return logged("Navigation event: finish " + server.url("/one")); },
                           seconds(30)))
      << browser.log();
  ASSERT_TRUE(iterateUntil([&] { return logged("Focus: page of tile"); }, seconds(30)))
      << browser.log();

  ASSERT_TRUE(xdotool({"key", "ctrl+l"}));
  ASSERT_TRUE(iterateUntil([&] { return logged("Action: focus address field"); }, seconds(20)))
      << browser.log();
  ASSERT_TRUE(xdotool({"type", "--delay", "15", server.url("/two")}));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(iterateUntil([&] { return logged("Navigation event: finish " + server.url("/two")); },
                           seconds(30)))
      << browser.log();
  EXPECT_FALSE(logged("Action: cycle layout")) << "Control+L is no longer the layout's";

  ASSERT_TRUE(xdotool({"key", "F2"}));
  ASSERT_TRUE(iterateUntil([&] { return logged("Action: open tile"); }, seconds(20)))
      << browser.log();
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+l"}));
  ASSERT_TRUE(iterateUntil([&] { return logged("Action: cycle layout"); }, seconds(20)))
      << browser.log();
  ASSERT_TRUE(browser.terminate());
  EXPECT_TRUE(browser.exitedCleanly()) << browser.log();
}

}  // namespace
}  // namespace quill
