#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/load_retry.h"
#include "host_fixture.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::TestHttpServer;

// The network processes the engine started for this test program.
std::vector<int> networkProcesses() {
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = testing::readTextFile(entry.path() / "stat");
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    int parent = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    // The kernel keeps 15 characters of a program's name.
    if (parent == ::getpid() && stat.compare(open + 1, close - open - 1, "WebKitNetworkPr") == 0)
      found.push_back(std::stoi(name));
  }
  return found;
}

class NetworkProcessLossTest : public HostTest {
 protected:
  NetworkProcessLossTest() {
    server.handle("/stall", [this](SoupServerMessage* m) {
      if (server.requestCount("/stall") <= stalledRequests) {
        soup_server_message_pause(m);
        held.push_back(m);
        return;
      }
      TestHttpServer::respond(m, 200, "<p>answered</p>");
    });
  }

  // Waits for the page's request to stall at the server, then kills the network process.
  void killNetworkProcessWhileStalled(std::size_t stalls) {
    ASSERT_TRUE(testing::iterateUntil([&] { return held.size() >= stalls; }));
    const std::vector<int> processes = networkProcesses();
    ASSERT_FALSE(processes.empty());
    for (int pid : processes) ASSERT_EQ(::kill(pid, SIGKILL), 0);
  }

  int stalledRequests = 1;
  std::vector<SoupServerMessage*> held;
};

TEST_F(NetworkProcessLossTest, ALoadTheNetworkProcessDroppedIsLoadedAgainWithoutAWord) {
  stalledRequests = 1;
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/stall")}}));
  killNetworkProcessWhileStalled(1);
  ASSERT_TRUE(waitForState("t", "finish"));
  EXPECT_EQ(server.requestCount("/stall"), 2);
  EXPECT_EQ(evaluate("t", "document.body.textContent"), "answered");
  const std::vector<std::string> states = statesOf("t");
  EXPECT_EQ(std::count(states.begin(), states.end(), "error"), 0);
  EXPECT_EQ(std::count(states.begin(), states.end(), "provisional"), 2);
  EXPECT_EQ(std::count(states.begin(), states.end(), "finish"), 1);
}

TEST_F(NetworkProcessLossTest, ASecondLossInARowShowsTheFailureOnceAndALaterLossIsRetriedAgain) {
  stalledRequests = 2;
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/stall")}}));
  killNetworkProcessWhileStalled(1);
  killNetworkProcessWhileStalled(2);
  const auto error = waitForEvent([](const MethodCall& e) {
    return e.method == "navigationError" && e.arguments.stringOr("tileId") == "t";
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->arguments.stringOr("failingUrl"), server.url("/stall"));
  EXPECT_EQ(error->arguments.stringOr("domain"), "WebKitErrorDomain");
  EXPECT_EQ(error->arguments["code"], Value(300));
  // A fixed time only to show that no third attempt follows.
  testing::iterateUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(server.requestCount("/stall"), 2);
  std::vector<std::string> states = statesOf("t");
  EXPECT_EQ(std::count(states.begin(), states.end(), "error"), 1);
  EXPECT_EQ(std::count(states.begin(), states.end(), "finish"), 0);

  // The user's next try is a new load: its loss is retried once more.
  stalledRequests = 3;
  const std::size_t mark = events.size();
  call("navigate", Value::map({{"tileId", "t"}, {"url", server.url("/stall")}}));
  killNetworkProcessWhileStalled(3);
  ASSERT_TRUE(waitForState("t", "finish", mark));
  EXPECT_EQ(server.requestCount("/stall"), 4);
  states = statesOf("t", mark);
  EXPECT_EQ(std::count(states.begin(), states.end(), "error"), 0);
}

TEST_F(NetworkProcessLossTest, AFormIsNotSentTwice) {
  server.handle("/form", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200,
                            "<form method=post action=/stall><input name=q value=1></form>");
  });
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/form")}}));
  ASSERT_TRUE(waitForState("t", "finish"));
  evaluate("t", "document.forms[0].submit(), ''");
  killNetworkProcessWhileStalled(1);
  const auto error = waitForEvent([](const MethodCall& e) {
    return e.method == "navigationError" && e.arguments.stringOr("tileId") == "t";
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->arguments["code"], Value(300));
  EXPECT_EQ(server.requestCount("/stall"), 1);
}

TEST(LoadRetry, OnlyTheEnginesInternalErrorIsRetriedAndOnlyOncePerAddress) {
  const GQuark engine = g_quark_from_static_string("WebKitErrorDomain");
  GError internal{engine, 300, const_cast<char*>("WebKit encountered an internal error")};
  GError refused{G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, const_cast<char*>("refused")};
  GError otherEngineError{engine, 103, const_cast<char*>("restricted port")};
  LoadRetry retry;
  EXPECT_FALSE(retry.retryAfter(&refused, "http://a/"));
  EXPECT_FALSE(retry.retryAfter(&otherEngineError, "http://a/"));
  EXPECT_FALSE(retry.retryAfter(nullptr, "http://a/"));
  EXPECT_FALSE(retry.retryAfter(&internal, "")) << "nothing to load again";
  EXPECT_TRUE(retry.retryAfter(&internal, "http://a/"));
  EXPECT_EQ(retry.retriedUrl(), "http://a/");
  EXPECT_FALSE(retry.retryAfter(&internal, "http://a/")) << "the retry's own failure shows";
  EXPECT_TRUE(retry.retryAfter(&internal, "http://a/")) << "the user's next try is new";
  retry.committed();
  EXPECT_TRUE(retry.retryAfter(&internal, "http://a/")) << "a page came between";
  EXPECT_TRUE(retry.retryAfter(&internal, "http://b/")) << "another address";
  EXPECT_FALSE(retry.retryAfter(&refused, "http://b/"));
  EXPECT_TRUE(retry.retryAfter(&internal, "http://b/")) << "the other failure was shown";
  retry.navigationDecided(/*formSubmission=*/true);
  EXPECT_FALSE(retry.retryAfter(&internal, "http://c/"));
  retry.navigationDecided(/*formSubmission=*/false);
  EXPECT_TRUE(retry.retryAfter(&internal, "http://c/"));
}

}  // namespace
}  // namespace quill
