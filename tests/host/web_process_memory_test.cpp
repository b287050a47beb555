#include <algorithm>
#include <cstdlib>
#include <string>

#include "host_fixture.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::TestHttpServer;

constexpr unsigned int kLimitMiB = 256;

// Dirties 16 MiB every 50 ms and keeps it, naming the total in its title, until it is stopped.
// At 2 GiB it gives up, so that a limit that does not work fails the test and spares the machine.
constexpr const char* kHoardingPage = R"(<script>
  const hoard = [];
  function grow() {
    const block = new Uint8Array(16 << 20);
    block.fill(1);
    hoard.push(block);
    document.title = String(hoard.length * 16);
    if (hoard.length < 128) setTimeout(grow, 50);
  }
  grow();
</script>)";

class WebProcessMemoryTest : public HostTest {
 protected:
  WebProcessMemoryTest() {
    server.handle("/hoard",
                  [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, kHoardingPage); });
    server.handle("/calm",
                  [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "<p>calm</p>"); });
  }

  // The most the hoarding page said it held.
  int mostHeldMiB(const std::string& tileId) const {
    int most = 0;
    for (const MethodCall& event : events) {
      if (event.method == "titleChanged" && event.arguments.stringOr("tileId") == tileId)
        most = std::max(most, std::atoi(event.arguments.stringOr("title").c_str()));
    }
    return most;
  }
};

TEST_F(WebProcessMemoryTest, APageGrowingPastTheLimitIsStoppedAndItsTileToldWhy) {
  expectWebProcessCrash();
  manager->setWebProcessMemoryLimit(kLimitMiB);
  call("createWebView", Value::map({{"tileId", "calm"}, {"url", server.url("/calm")}}));
  ASSERT_TRUE(waitForState("calm", "finish"));
  call("createWebView", Value::map({{"tileId", "hoard"}, {"url", server.url("/hoard")}}));
  const auto error = waitForEvent(
      [](const MethodCall& e) {
        return e.method == "navigationError" && e.arguments.stringOr("tileId") == "hoard";
      },
      0, std::chrono::seconds(30));
  ASSERT_TRUE(error) << "the page held " << mostHeldMiB("hoard") << " MiB and was not stopped";
  EXPECT_EQ(error->arguments,
            Value::map({{"tileId", "hoard"},
                        {"url", server.url("/hoard")},
                        {"failingUrl", server.url("/hoard")},
                        {"domain", "WebProcessTerminated"},
                        {"code", std::int64_t{WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT}},
                        {"message", "This page used too much memory."}}));
  EXPECT_GE(mostHeldMiB("hoard"), 64) << "stopped for what it took, not at its start";
  EXPECT_EQ(evaluate("calm", "'alive'"), "alive") << "the other tile's page keeps running";

  // Reload starts the page in a new process, under the same limit.
  const std::size_t mark = events.size();
  call("reload", Value::map({{"tileId", "hoard"}}));
  EXPECT_TRUE(waitForState("hoard", "commit", mark));
  EXPECT_TRUE(waitForEvent(
      [](const MethodCall& e) {
        return e.method == "navigationError" && e.arguments.stringOr("tileId") == "hoard";
      },
      mark, std::chrono::seconds(30)));
}

}  // namespace
}  // namespace quill
