#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "main_loop_wait.h"
#include "temp_home.h"
#include "test_http_server.h"
#include "xdotool.h"

namespace quill {
namespace {

using std::chrono::seconds;
using testing::iterateUntil;
using testing::xdotool;

// The built program, driven from outside with real key events.
class BrowserProcess {
 public:
  BrowserProcess() {
    gchar* argv[] = {const_cast<gchar*>(QUILL_BROWSER_BINARY), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, &error)) {
      ADD_FAILURE() << "cannot start the browser: " << error->message;
      g_error_free(error);
      return;
    }
    g_child_watch_add(pid_, [](GPid pid, gint status, gpointer data) {
      auto* self = static_cast<BrowserProcess*>(data);
      self->exitStatus_ = status;
      self->exited_ = true;
      g_spawn_close_pid(pid);
    }, this);
  }
  ~BrowserProcess() {
    if (!exited_ && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      iterateUntil([this] { return exited_; }, seconds(10));
    }
  }
  bool waitForWindow() {
    return iterateUntil([] { return xdotool({"search", "--name", "^Quill Browser$", "windowactivate", "--sync"}); },
                        seconds(30));
  }
  bool terminate() {
    ::kill(pid_, SIGTERM);
    return iterateUntil([this] { return exited_; }, seconds(20));
  }
  bool exitedCleanly() const { return exited_ && WIFEXITED(exitStatus_) && WEXITSTATUS(exitStatus_) == 0; }

 private:
  GPid pid_ = 0;
  bool exited_ = false;
  int exitStatus_ = -1;
};

class BrowserEndToEndTest : public testing::TempHomeTest {
 protected:
  BrowserEndToEndTest() {
    for (const char* path : {"/first", "/second"}) {
      server.handle(path, [this, path](SoupServerMessage* message) {
        const char* agent = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "User-Agent");
        // The diagnostic probe fetches pages too; only the web view sends this agent.
        if (agent && std::string(agent).find("Macintosh") != std::string::npos) ++pageLoads[path];
        testing::TestHttpServer::respond(message, 200, "<html><body>page</body></html>");
      });
    }
  }
  testing::TestHttpServer server;
  std::map<std::string, int> pageLoads;
};

TEST_F(BrowserEndToEndTest, RestoresTheSessionLoadsATypedAddressAndSavesItOnTermination) {
  testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" + server.url("/first") + R"("}]}]})");
  {
    BrowserProcess browser;
    ASSERT_TRUE(browser.waitForWindow());
    ASSERT_TRUE(iterateUntil([this] { return pageLoads["/first"] >= 1; }, seconds(30))) << "the restored tile loads";
    // Into the tile's address field (top left of the only tile), then a new address.
    ASSERT_TRUE(xdotool({"search", "--name", "^Quill Browser$", "mousemove", "--window", "%1", "300", "62", "click", "1"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "15", server.url("/second")}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(iterateUntil([this] { return pageLoads["/second"] >= 1; }, seconds(30))) << "the typed address loads";
    ASSERT_TRUE(iterateUntil([this] {
      return testing::readTextFile(historyPath()).find(server.url("/second")) != std::string::npos;
    }, seconds(20))) << "the visit is in the history file";
    // Ctrl+T opens a second, blank tile at the front.
    ASSERT_TRUE(xdotool({"key", "ctrl+t"}));
    ASSERT_TRUE(iterateUntil([] {
      const std::string session = testing::readTextFile(sessionPath());
      return session.find("about:blank") != std::string::npos;
    }, seconds(20)));
    ASSERT_TRUE(browser.terminate());
    EXPECT_TRUE(browser.exitedCleanly());
  }
  const std::string session = testing::readTextFile(sessionPath());
  EXPECT_NE(session.find(server.url("/second")), std::string::npos) << session;
  EXPECT_LT(session.find("about:blank"), session.find(server.url("/second"))) << "the new tile is first";

  BrowserProcess again;
  ASSERT_TRUE(again.waitForWindow());
  EXPECT_TRUE(iterateUntil([this] { return pageLoads["/second"] >= 2; }, seconds(30))) << "restored at the next start";
  ASSERT_TRUE(again.terminate());
}

}  // namespace
}  // namespace quill
