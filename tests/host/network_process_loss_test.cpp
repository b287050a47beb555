/*
 * Kills the engine's network process in the middle of a load and checks what the tile then
 * reports. A server handler pauses the request and records it in `held`;
 * killNetworkProcessWhileStalled waits for that record, finds the process through /proc and kills
 * it. Events, request counts and the back/forward list then tell a silent retry from a shown
 * failure: plain loads and reloads are repeated once, form submissions and history steps are not.
 * The fields that decide which requests stall must be set before the request arrives. The last
 * test drives LoadRetry directly, without a web view.
 */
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
  // Only direct children are collected, so the network process of another program running at the
  // same time is left alone.
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Process directories have all-digit names; this skips entries such as "self" and "meminfo".
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = testing::readTextFile(entry.path() / "stat");
    const auto open = stat.find('(');
    // The name may itself contain parentheses, so it ends at the last one in the line.
    const auto close = stat.rfind(')');
    // A process can end between the listing and the read, which leaves no usable line.
    if (open == std::string::npos || close == std::string::npos) continue;
    int parent = 0;
    char state = 0;
    // In "1234 (WebKitNetworkPr) S 1200 ..." the scan starts after the parenthesis and reads state
    // S and parent 1200.
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    // The kernel keeps 15 characters of a program's name.
    if (parent == ::getpid() && stat.compare(open + 1, close - open - 1, "WebKitNetworkPr") == 0)
      found.push_back(std::stoi(name));
  }
  return found;
}

// Serves pages whose requests can be left unanswered, so that a kill is certain to hit a load in
// progress.
class NetworkProcessLossTest : public HostTest {
 protected:
  NetworkProcessLossTest() {
    server.handle("/stall", [this](SoupServerMessage* m) {
      // The count already includes the current request: with stalledRequests at 1, the first
      // request is held and the second, the retry, is answered.
      if (server.requestCount("/stall") <= stalledRequests) {
        // A paused message gets no response until it is resumed, which never happens here; the
        // load can end only through the kill.
        soup_server_message_pause(m);
        held.push_back(m);
        return;
      }
      TestHttpServer::respond(m, 200, "<p>answered</p>");
    });
    // Pages of a history; never from a cache, so that a step back asks the server.
    for (const char* path : {"/first", "/second"}) {
      // `path` is captured by value because the loop variable is gone when the handler runs; the
      // literal it points to lives on.
      server.handle(path, [this, path](SoupServerMessage* m) {
        if (holdPages) {
          soup_server_message_pause(m);
          held.push_back(m);
          return;
        }
        TestHttpServer::respond(m, 200, std::string("<p>") + path + "</p>");
        soup_message_headers_replace(soup_server_message_get_response_headers(m), "Cache-Control",
                                     "no-store");
      });
    }
  }

  // The addresses of the tile's back/forward list, oldest first, and where it stands.
  std::pair<std::vector<std::string>, std::size_t> historyOf(const std::string& tileId) {
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(manager->webView(tileId));
    GList* back = webkit_back_forward_list_get_back_list(list);
    GList* forward = webkit_back_forward_list_get_forward_list(list);
    // The lengths are taken before the lists are freed; g_list_free releases only the list cells,
    // not the items.
    const int backLength = static_cast<int>(g_list_length(back));
    const int forwardLength = static_cast<int>(g_list_length(forward));
    g_list_free(back);
    g_list_free(forward);
    std::vector<std::string> uris;
    // Index 0 is the current page, negative ones lie behind it and positive ones ahead. After a
    // step back from /second to /first the loop runs from 0 to 1, and the returned position is 0.
    for (int index = -backLength; index <= forwardLength; ++index) {
      WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(list, index);
      uris.emplace_back(item ? webkit_back_forward_list_item_get_uri(item) : "");
    }
    return {uris, static_cast<std::size_t>(backLength)};
  }

  // Shows /first, then /second, then steps back to /first.
  void visitTwoPagesAndStepBack() {
    call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/first")}}));
    ASSERT_TRUE(waitForState("t", "finish"));
    // Waiting from this mark keeps the first page's "finish" from passing for the second's.
    std::size_t mark = events.size();
    call("navigate", Value::map({{"tileId", "t"}, {"url", server.url("/second")}}));
    ASSERT_TRUE(waitForState("t", "finish", mark));
    mark = events.size();
    call("goBack", Value::map({{"tileId", "t"}}));
    ASSERT_TRUE(waitForState("t", "finish", mark));
  }

  // Waits for the page's request to stall at the server, then kills the network process.
  void killNetworkProcessWhileStalled(std::size_t stalls) {
    // `held` is never emptied, so `stalls` is the total since the test began: a second kill passes
    // 2, a third 3. The new request also shows that a replacement network process is running.
    ASSERT_TRUE(testing::iterateUntil([&] { return held.size() >= stalls; }));
    const std::vector<int> processes = networkProcesses();
    ASSERT_FALSE(processes.empty());
    for (int pid : processes) ASSERT_EQ(::kill(pid, SIGKILL), 0);
  }

  // How many requests to /stall, counted from the start of the test, stay unanswered.
  int stalledRequests = 1;
  // While true, /first and /second are held too.
  bool holdPages = false;
  // Used only for its size: no reference is taken, so a message may be gone once its client is
  // killed.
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
  // One "provisional" for the lost attempt and one for its retry.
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
  // Requests 1 and 2 are spent, so a limit of 3 holds the user's new attempt and lets its retry,
  // request 4, through.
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
  // submit() returns undefined; the comma expression gives the script a string as its value
  // instead.
  evaluate("t", "document.forms[0].submit(), ''");
  killNetworkProcessWhileStalled(1);
  const auto error = waitForEvent([](const MethodCall& e) {
    return e.method == "navigationError" && e.arguments.stringOr("tileId") == "t";
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->arguments["code"], Value(300));
  // Sending a POST again could repeat its effect on the server, so the failure is shown instead.
  EXPECT_EQ(server.requestCount("/stall"), 1);
}

TEST_F(NetworkProcessLossTest, ALostStepForwardShowsItsFailureAndKeepsTheHistory) {
  visitTwoPagesAndStepBack();
  // A failed ASSERT inside a helper leaves only the helper, so the test has to stop itself here.
  ASSERT_FALSE(HasFatalFailure());
  const int requests = server.requestCount("/second");
  holdPages = true;
  const std::size_t mark = events.size();
  call("goForward", Value::map({{"tileId", "t"}}));
  killNetworkProcessWhileStalled(1);
  const auto error = waitForEvent(
      [](const MethodCall& e) {
        return e.method == "navigationError" && e.arguments.stringOr("tileId") == "t";
      },
      mark);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->arguments["code"], Value(300));
  // A fixed time only to show that no retry follows.
  testing::iterateUntil([] { return false; }, std::chrono::milliseconds(500));
  // The one extra request is the lost step itself.
  EXPECT_EQ(server.requestCount("/second"), requests + 1);
  EXPECT_EQ(historyOf("t").first,
            (std::vector<std::string>{server.url("/first"), server.url("/second")}));
}

TEST_F(NetworkProcessLossTest, ALostReloadIsRetriedAsAReloadAndKeepsTheForwardList) {
  visitTwoPagesAndStepBack();
  ASSERT_FALSE(HasFatalFailure());
  holdPages = true;
  const std::size_t mark = events.size();
  call("reload", Value::map({{"tileId", "t"}}));
  killNetworkProcessWhileStalled(1);
  // Cleared before the wait below, so that the retry is answered rather than held.
  holdPages = false;
  ASSERT_TRUE(waitForState("t", "finish", mark));
  EXPECT_EQ(evaluate("t", "performance.getEntriesByType('navigation')[0].type"), "reload")
      << "the page sees the retry as the reload it was";
  const auto [uris, current] = historyOf("t");
  // Loading /first as a new navigation would have dropped /second from the forward list.
  EXPECT_EQ(uris, (std::vector<std::string>{server.url("/first"), server.url("/second")}));
  EXPECT_EQ(current, 0u);
  const std::vector<std::string> states = statesOf("t", mark);
  EXPECT_EQ(std::count(states.begin(), states.end(), "error"), 0);
}

TEST(LoadRetry, OnlyTheEnginesInternalErrorIsRetriedAndOnlyOncePerAddress) {
  const GQuark engine = g_quark_from_static_string("WebKitErrorDomain");
  // These errors live on the stack with literal messages, so they must not be passed to
  // g_error_free.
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
  // This refusal also forgets the address, which is why the same call succeeds on the next line.
  EXPECT_FALSE(retry.retryAfter(&internal, "http://a/")) << "the retry's own failure shows";
  EXPECT_TRUE(retry.retryAfter(&internal, "http://a/")) << "the user's next try is new";
  retry.committed();
  EXPECT_TRUE(retry.retryAfter(&internal, "http://a/")) << "a page came between";
  EXPECT_TRUE(retry.retryAfter(&internal, "http://b/")) << "another address";
  EXPECT_FALSE(retry.retryAfter(&refused, "http://b/"));
  EXPECT_TRUE(retry.retryAfter(&internal, "http://b/")) << "the other failure was shown";
  retry.navigationDecided(LoadRetry::Navigation::formSubmission);
  // The address is new, so only the kind of navigation can cause the refusal.
  EXPECT_FALSE(retry.retryAfter(&internal, "http://c/"));
  retry.navigationDecided(LoadRetry::Navigation::backForward);
  EXPECT_FALSE(retry.retryAfter(&internal, "http://c/"));
  retry.navigationDecided(LoadRetry::Navigation::reload);
  EXPECT_TRUE(retry.retryAfter(&internal, "http://c/"));
  EXPECT_TRUE(retry.retryIsReload());
  retry.navigationDecided(LoadRetry::Navigation::other);
  EXPECT_TRUE(retry.retryAfter(&internal, "http://d/"));
  EXPECT_FALSE(retry.retryIsReload());
}

}  // namespace
}  // namespace quill
