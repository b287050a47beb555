#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/utils/json.h"
#include "browser_process.h"
#include "core/config/session_store.h"
#include "main_loop_wait.h"
#include "private_session_bus.h"
#include "temp_home.h"
#include "test_http_server.h"

namespace quill {
namespace {

using std::chrono::seconds;
using testing::BrowserProcess;
using testing::iterateUntil;

// An X server of the test's own, so that ending it takes nothing else's display away.
class PrivateXServer {
 public:
  std::string display() const {
    return server_.readyLine().empty() ? "" : ":" + server_.readyLine();
  }
  void stop() { server_.stop(); }

 private:
  // With -displayfd the server prints its display number once it accepts clients.
  testing::ReadyDaemon server_{
      {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}};
};

// A desktop logout ends the program by a hang-up or by taking its display away; either way the
// change made just before is saved and the program ends as after a quit.
class SessionEndEndToEndTest : public testing::TempHomeTest {
 protected:
  SessionEndEndToEndTest() {
    for (const char* path : {"/first", "/second", "/third"}) {
      server.handle(path, [this, path](SoupServerMessage* message) {
        ++pageLoads[path];
        testing::TestHttpServer::respond(message, 200, "<html><body>page</body></html>");
      });
    }
    testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" +
                                              server.url("/first") + R"(", "profileId": 1}]}]})");
  }

  std::vector<std::string> savedUrls() const {
    std::vector<std::string> urls;
    const Json session = Json::parse(testing::readTextFile(sessionPath()), nullptr, false);
    if (!session.is_object() || !session.contains("workspaces")) return urls;
    for (const Json& tile : session["workspaces"][0]["tiles"])
      urls.push_back(tile.value("url", ""));
    return urls;
  }

  // Opens a second tile from the command line and ends the session as soon as its page is
  // asked for, well within the session's save delay on most machines.
  void endRightAfterATileOpens(const BrowserProcess::EnvironmentChanges& environment,
                               const std::function<void(BrowserProcess&)>& endSession) {
    BrowserProcess browser({server.url("/second")}, environment);
    ASSERT_TRUE(iterateUntil([this] { return pageLoads["/second"] >= 1; }, seconds(30)))
        << browser.log();
    endSession(browser);
    ASSERT_TRUE(browser.waitForExit(seconds(20))) << browser.log();
    EXPECT_TRUE(browser.exitedCleanly()) << browser.log();
    EXPECT_EQ(savedUrls(), (std::vector<std::string>{server.url("/first"), server.url("/second")}))
        << browser.log();
  }

  testing::TestHttpServer server;
  std::map<std::string, int> pageLoads;
};

TEST_F(SessionEndEndToEndTest, AHangUpSavesTheLastChangeAndExitsCleanly) {
  endRightAfterATileOpens({}, [](BrowserProcess& browser) { ::kill(browser.pid(), SIGHUP); });
}

TEST_F(SessionEndEndToEndTest, StartedUnderNohupAHangUpLeavesItRunning) {
  testing::PrivateSessionBus bus;
  BrowserProcess browser({QUILL_BROWSER_BINARY, server.url("/second")}, bus.environment(),
                         "/usr/bin/nohup");
  ASSERT_TRUE(iterateUntil([this] { return pageLoads["/second"] >= 1; }, seconds(30)))
      << browser.log();
  ::kill(browser.pid(), SIGHUP);
  // Still there to take a later launch's address, and to save it after the session's delay:
  // far longer than a quit takes.
  BrowserProcess launch({server.url("/third")}, bus.environment());
  ASSERT_TRUE(launch.waitForExit(seconds(20))) << launch.log();
  EXPECT_TRUE(launch.exitedCleanly()) << launch.log();
  ASSERT_TRUE(iterateUntil(
      [this] {
        return savedUrls() == std::vector<std::string>{server.url("/first"), server.url("/second"),
                                                       server.url("/third")};
      },
      seconds(30)))
      << browser.log();
  EXPECT_TRUE(browser.running()) << browser.log();
  ASSERT_TRUE(browser.terminate());
  EXPECT_TRUE(browser.exitedCleanly()) << browser.log();
}

TEST_F(SessionEndEndToEndTest, TheDisplayGoingAwaySavesTheLastChangeAndExitsCleanly) {
  PrivateXServer xServer;
  ASSERT_FALSE(xServer.display().empty());
  endRightAfterATileOpens({{"DISPLAY", xServer.display()}, {"WAYLAND_DISPLAY", std::nullopt}},
                          [&](BrowserProcess&) { xServer.stop(); });
}

}  // namespace
}  // namespace quill
