// A page whose script never returns, on real WebKit: the app hears that it stopped answering,
// and the user can end it, load another page in its tile, or close the tile.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host_fixture.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::TestHttpServer;

// The parent of a process, from /proc; 0 when it is gone.
int parentOf(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The name in parentheses may hold spaces: the fields after its closing parenthesis count.
  std::istringstream rest(line.substr(line.rfind(')') + 1));
  char state = 0;
  int parent = 0;
  rest >> state >> parent;
  return parent;
}

// This test's web processes: every descendant whose name says so.
std::set<int> webProcesses() {
  std::set<int> found;
  const int self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind("WebKitWebProces", 0) != 0) continue;
    for (int ancestor = parentOf(pid); ancestor > 1; ancestor = parentOf(ancestor)) {
      if (ancestor == self) {
        found.insert(pid);
        break;
      }
    }
  }
  closedir(proc);
  return found;
}

// WebKit waits a few seconds for an answer before it calls a process unresponsive.
constexpr std::chrono::seconds kNoticeDeadline{15};

class HungPageTest : public testing::HostTest {
 protected:
  HungPageTest() {
    server.handle("/spin", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<title>spin</title><script>onload = () => setTimeout(() => { "
                              "for (;;) {} }, 0);</script><p>spinning</p>");
    });
    server.handle("/calm", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "<title>calm</title><p>calm</p>");
    });
  }

  std::optional<MethodCall> waitForResponsiveness(const std::string& tileId, bool responsive,
                                                  std::size_t from = 0) {
    return waitForEvent(
        [&](const MethodCall& e) {
          return e.method == "pageResponsivenessChanged" &&
                 e.arguments.stringOr("tileId") == tileId && e.arguments["responsive"].isBool() &&
                 e.arguments["responsive"].asBool() == responsive;
        },
        from, kNoticeDeadline);
  }

  std::size_t errorsOf(const std::string& tileId, std::size_t from = 0) const {
    std::size_t count = 0;
    for (std::size_t i = from; i < events.size(); ++i) {
      if (events[i].method == "navigationError" && events[i].arguments.stringOr("tileId") == tileId)
        ++count;
    }
    return count;
  }
};

TEST_F(HungPageTest, AHungPageIsReportedAndStoppingItShowsItsErrorPage) {
  embed("hung", server.url("/spin"));
  embed("calm", server.url("/calm"));
  ASSERT_TRUE(waitForState("hung", "finish"));
  ASSERT_TRUE(waitForState("calm", "finish"));
  ASSERT_TRUE(waitForResponsiveness("hung", false)) << "the spinning page is noticed";

  const std::size_t mark = events.size();
  EXPECT_TRUE(
      std::holds_alternative<MethodSuccess>(call("stopPage", Value::map({{"tileId", "hung"}}))));
  auto error = waitForEvent(
      [](const MethodCall& e) {
        return e.method == "navigationError" && e.arguments.stringOr("tileId") == "hung";
      },
      mark);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->arguments.stringOr("domain"), "WebProcessTerminated");
  EXPECT_EQ(error->arguments.stringOr("message"),
            "The page was stopped because it was not responding.");
  EXPECT_TRUE(waitForResponsiveness("hung", true, mark)) << "the notice goes with the process";
  // Each view has its own process, even in one profile on one site.
  EXPECT_EQ(evaluate("calm", "document.title"), "calm");
  EXPECT_EQ(errorsOf("calm"), 0u);

  const std::size_t beforeReload = events.size();
  call("reload", Value::map({{"tileId", "hung"}}));
  EXPECT_TRUE(waitForState("hung", "finish", beforeReload)) << "Reload starts a new process";
}

TEST_F(HungPageTest, ClosingAHungTileEndsItsProcessAndNoOther) {
  embed("calm", server.url("/calm"));
  ASSERT_TRUE(waitForState("calm", "finish"));
  const std::set<int> calmProcesses = webProcesses();
  embed("hung", server.url("/spin"));
  ASSERT_TRUE(waitForState("hung", "finish"));
  ASSERT_TRUE(waitForResponsiveness("hung", false));
  std::set<int> hungProcesses;
  for (int pid : webProcesses()) {
    if (!calmProcesses.count(pid)) hungProcesses.insert(pid);
  }
  ASSERT_EQ(hungProcesses.size(), 1u);
  const int hung = *hungProcesses.begin();

  call("disposeWebView", Value::map({{"tileId", "hung"}}));
  // Left to itself, WebKit gives up on a process that ignores the close after about ten seconds.
  EXPECT_TRUE(iterateUntil([&] { return !webProcesses().count(hung); }, std::chrono::seconds(5)));
  EXPECT_EQ(evaluate("calm", "document.title"), "calm");
  EXPECT_EQ(errorsOf("calm"), 0u);
}

// The request's own time-out (a minute) is never what ends the wait.
struct LoadInHungTile {
  const char* name;
  const char* method;
  const char* path;
  bool waitForNotice;
};

TEST_F(HungPageTest, ALoadAskedForInAHungTileStartsInANewProcess) {
  const LoadInHungTile cases[] = {
      {"a typed address once the hang is known", "navigate", "/calm", true},
      {"Reload once the hang is known", "reload", "/spin", true},
      {"a typed address before anyone noticed", "navigate", "/calm", false},
      {"Reload before anyone noticed", "reload", "/spin", false},
  };
  for (const LoadInHungTile& load : cases) {
    SCOPED_TRACE(load.name);
    const std::string tileId =
        std::string("hung-") + load.method + (load.waitForNotice ? "-known" : "");
    embed(tileId, server.url("/spin"));
    ASSERT_TRUE(waitForState(tileId, "finish"));
    if (load.waitForNotice) {
      ASSERT_TRUE(waitForResponsiveness(tileId, false));
    }
    const int requests = server.requestCount(load.path);
    const std::size_t mark = events.size();
    Value arguments = Value::map({{"tileId", tileId}});
    if (std::string(load.method) == "navigate") arguments.set("url", server.url(load.path));
    call(load.method, std::move(arguments));
    auto finished = waitForEvent(
        [&](const MethodCall& e) {
          return e.method == "navigationEvent" && e.arguments.stringOr("tileId") == tileId &&
                 e.arguments.stringOr("state") == "finish" &&
                 e.arguments.stringOr("url") == server.url(load.path);
        },
        mark);
    EXPECT_TRUE(finished);
    EXPECT_EQ(server.requestCount(load.path), requests + 1);
    EXPECT_EQ(errorsOf(tileId, mark), 0u) << "ending the hung process is no failure of the load";
    call("disposeWebView", Value::map({{"tileId", tileId}}));
  }
}

}  // namespace
}  // namespace quill
