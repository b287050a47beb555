/*
 * Runs the real browser against a local server and drives its history view by keyboard alone. One
 * page is loaded from the session file and the other is known only from a seeded history file, so
 * both kinds of entry are looked up. The seed files have to be written before the browser starts,
 * and the history file is read back only after it has ended. Progress is followed through window
 * titles and log lines.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "browser_process.h"
#include "core/config/history_store.h"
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

// The title goes into a regular expression unescaped, anchored at both ends so that a longer title
// does not match.
bool windowNamed(const std::string& title) {
  return xdotool({"search", "--name", "^" + title + " — Quill Browser$"});
}

class HistoryViewEndToEndTest : public testing::TempHomeTest {
 protected:
  HistoryViewEndToEndTest() {
    for (const char* name : {"Alpha", "Beta"}) {
      server.handle(std::string("/") + name, [name](SoupServerMessage* message) {
        testing::TestHttpServer::respond(message, 200,
                                         std::string("<title>") + name + " page</title>");
      });
    }
  }
  bool logged(const BrowserProcess& browser, const std::string& line) {
    return iterateUntil([&] { return browser.log().find(line) != std::string::npos; }, seconds(10));
  }
  testing::TestHttpServer server;
};

TEST_F(HistoryViewEndToEndTest, ControlShiftHFindsAVisitOpensItInTheTileAndForgetsAnother) {
  const std::string alpha = server.url("/Alpha");
  const std::string beta = server.url("/Beta");
  testing::writeTextFile(sessionPath(), R"({"activeWorkspaceId": "0", "workspaces": [
      {"workspaceId": "0", "tiles": [{"url": ")" +
                                            alpha + R"("}]}]})");
  // GLib gives microseconds; dividing by 1000 makes milliseconds, from which 24 * 3600 * 1000 =
  // 86,400,000 takes one day.
  const std::string yesterday = std::to_string(g_get_real_time() / 1000 - 24 * 3600 * 1000);
  testing::writeTextFile(historyPath(), R"({"entries": [{"url": ")" + beta +
                                            R"(", "count": 1, "lastVisited": )" + yesterday +
                                            R"(, "profiles": [1], "title": "Beta page"}]})");
  BrowserProcess browser;
  ASSERT_TRUE(browser.waitForWindow());
  ASSERT_TRUE(iterateUntil([] { return windowNamed("Alpha page"); }, seconds(30))) << browser.log();

  ASSERT_TRUE(xdotool({"key", "ctrl+shift+h"}));
  ASSERT_TRUE(logged(browser, "Action: open history")) << browser.log();
  ASSERT_TRUE(xdotool({"type", "--delay", "40", "beta"}));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(iterateUntil([] { return windowNamed("Beta page"); }, seconds(20)))
      << "Enter opens the visit in the active tile\n"
      << browser.log();

  ASSERT_TRUE(xdotool({"key", "ctrl+shift+h"}));
  ASSERT_TRUE(iterateUntil(
      [&] {
        // The log keeps growing and still holds the first opening, so only a match beyond that one
        // proves the view opened again before typing starts.
        const std::size_t first = browser.log().find("Action: open history");
        return browser.log().find("Action: open history", first + 1) != std::string::npos;
      },
      seconds(10)));
  ASSERT_TRUE(xdotool({"type", "--delay", "40", "alpha"}));
  // Delete acts on the entry found by the typed text, and Escape then leaves the view.
  ASSERT_TRUE(xdotool({"key", "Delete", "Escape"}));
  ASSERT_TRUE(browser.terminate());
  EXPECT_TRUE(browser.exitedCleanly());
  const std::string history = testing::readTextFile(historyPath());
  EXPECT_EQ(history.find(alpha), std::string::npos) << "Delete forgot the visit\n" << history;
  EXPECT_NE(history.find(beta), std::string::npos) << history;
}

}  // namespace
}  // namespace quill
