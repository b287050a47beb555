#include <gtest/gtest.h>

#include <string>

#include "browser_process.h"
#include "core/config/session_store.h"
#include "main_loop_wait.h"
#include "temp_home.h"
#include "test_http_server.h"

namespace quill {
namespace {

using std::chrono::seconds;
using testing::BrowserProcess;
using testing::iterateUntil;
using testing::TestHttpServer;

// The whole program with a list of its settings: what the list names never reaches its server,
// from the first start on, and the next start uses what the first translated and compiled.
class BlockingEndToEndTest : public testing::TempHomeTest {
 protected:
  BlockingEndToEndTest() {
    ads.handle("/banners/ad.png",
               [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "", "image/png"); });
    ads.handle("/content.png",
               [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "", "image/png"); });
    // The images come two seconds after the page, when the lists are in force at any start.
    const std::string ad = "http://localhost:" + std::to_string(ads.port());
    pages.handle("/news", [ad](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<html><body>news<script>setTimeout(function() {"
                              "  for (const p of ['/banners/ad.png', '/content.png']) {"
                              "    const i = new Image(); i.src = '" +
                                  ad +
                                  "' + p; document.body.appendChild(i); }"
                                  "}, 2000);</script></body></html>");
    });
    const std::string list = tempHome.home() + "/my-list.txt";
    testing::writeTextFile(list, "[Adblock Plus 2.0]\n/banners/*$image,third-party\n");
    testing::writeTextFile(tempHome.settingsPath(),
                           R"({"contentBlocking": {"lists": ["file://)" + list + R"("]}})");
  }

  // Runs the program on the news page until the page's images have been asked for.
  std::string visit() {
    testing::writeTextFile(sessionPath(), R"({"workspaces": [{"tiles": [{"url": ")" +
                                              pages.url("/news") + R"("}]}]})");
    const int before = ads.requestCount("/content.png");
    BrowserProcess browser;
    EXPECT_TRUE(browser.waitForWindow());
    EXPECT_TRUE(
        iterateUntil([&] { return ads.requestCount("/content.png") > before; }, seconds(30)))
        << browser.log();
    EXPECT_TRUE(browser.terminate());
    EXPECT_TRUE(browser.exitedCleanly());
    return browser.log();
  }

  TestHttpServer pages;
  TestHttpServer ads;
};

TEST_F(BlockingEndToEndTest, TheListsRuleNeverReachesItsServerAndTheNextStartTranslatesNothing) {
  const std::string first = visit();
  EXPECT_EQ(ads.requestCount("/banners/ad.png"), 0) << first;
  EXPECT_NE(first.find("rules translated"), std::string::npos) << first;

  const std::string second = visit();
  EXPECT_EQ(ads.requestCount("/banners/ad.png"), 0) << second;
  EXPECT_EQ(second.find("rules translated"), std::string::npos) << second;
}

}  // namespace
}  // namespace quill
