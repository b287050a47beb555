#include <gtest/gtest.h>

#include <string>

#include "app_harness.h"
#include "core/app/update_source.h"
#include "log_capture.h"
#include "main_loop_wait.h"
#include "temp_home.h"
#include "test_http_server.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::AppHarness;

TEST(VersionToNumber, ThreePartsOfThreeDigits) {
  struct Case {
    const char* version;
    std::int64_t number;
  } cases[] = {
      {"1.2.3", 1002003},
      {"1.2.3.4", 1002003},
      {"v2.10", 2010000},
      {"V2.10", 2010000},
      {"1.2.3-beta", 1002000},
      {"1000.0.0", 999000000},
      {"-1.5", 5000},
      {" 1.4.2 ", 1004002},
      {"", 0},
      {"0x10.0.1", 16000001},
      {"1.1000.0", 1999000},
      {"1..3", 1000003},
      {"99999999999999999999.1", 1000},
      {"-0x5.1", 1000},
      {"+7", 7000000},
      {"abc", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(versionToNumber(c.version), c.number) << c.version;
}

TEST(HttpLatestVersionSource, ReadsAStatus200BodyAndRefusesEverythingElse) {
  testing::TestHttpServer server;
  server.handle("/latest", [](SoupServerMessage* m) {
    testing::TestHttpServer::respond(m, 200, " v1.5.0\n", "text/plain");
  });
  server.handle("/missing",
                [](SoupServerMessage* m) { testing::TestHttpServer::respond(m, 404, "1.9.9"); });
  server.handle("/broken",
                [](SoupServerMessage* m) { testing::TestHttpServer::respond(m, 500, "1.9.9"); });
  server.handle("/huge", [](SoupServerMessage* m) {
    testing::TestHttpServer::respond(m, 200,
                                     std::string(HttpLatestVersionSource::kMaxBodyBytes + 1, '9'));
  });
  HttpLatestVersionSource source;
  struct Case {
    std::string url;
    std::optional<std::string> expected;
  } cases[] = {
      {server.url("/latest"), " v1.5.0\n"},  {server.url("/missing"), std::nullopt},
      {server.url("/broken"), std::nullopt}, {server.url("/huge"), std::nullopt},
      {"http://127.0.0.1:1/", std::nullopt}, {"not a url", std::nullopt},
  };
  for (const Case& c : cases) {
    Task<std::optional<std::string>> fetching = source.fetchLatestVersion(c.url);
    ASSERT_TRUE(testing::iterateUntil([&] { return fetching.isReady(); })) << c.url;
    EXPECT_EQ(fetching.get(), c.expected) << c.url;
  }
}

class UpdateCheckTest : public testing::TempHomeTest {
 protected:
  AppInfoConfig info(const std::string& version, const std::string& endpoint) {
    AppInfoConfig appInfo;
    appInfo.version = version;
    appInfo.api.latestVersionUrl = endpoint;
    appInfo.links.download = " https://download.example/ ";
    return appInfo;
  }
};

TEST_F(UpdateCheckTest, ComparesTheAnnouncedVersionAtStartAndDaily) {
  AppHarness harness(AppConfig{}, info("1.4.2", "https://updates.example/latest"));
  harness.versions.nextReply = "v1.5.0";
  harness.start();
  EXPECT_EQ(harness.versions.requests, std::vector<std::string>{"https://updates.example/latest"});
  EXPECT_TRUE(harness.app().updateCheck().updateAvailable());

  struct Step {
    std::optional<std::string> reply;
    bool expected;
  } steps[] = {
      {std::nullopt, true}, {"   ", true}, {"1.4.2", false}, {"2.0", true}, {"1.3.9", false}};
  for (const Step& step : steps) {
    harness.versions.nextReply = step.reply;
    harness.loop.advance(UpdateCheck::kInterval);
    harness.settle();
    EXPECT_EQ(harness.app().updateCheck().updateAvailable(), step.expected)
        << step.reply.value_or("(failure)");
  }
  EXPECT_EQ(harness.versions.requests.size(), 6u);
}

TEST_F(UpdateCheckTest, EmptyVersionCountsAsOlderThanAnyRelease) {
  AppHarness harness(AppConfig{}, info("", "https://updates.example/latest"));
  harness.versions.nextReply = "0.0.1";
  harness.start();
  EXPECT_TRUE(harness.app().updateCheck().updateAvailable());
}

TEST_F(UpdateCheckTest, BlankEndpointSendsNothingAndStartsNoTimer) {
  AppHarness harness(AppConfig{}, info("1.0.0", "   "));
  harness.start();
  const std::size_t scheduled = harness.loop.scheduledCount();
  harness.loop.advance(UpdateCheck::kInterval * 3);
  EXPECT_TRUE(harness.versions.requests.empty());
  EXPECT_EQ(scheduled, 0u);
}

TEST_F(UpdateCheckTest, DownloadLinkOpensTrimmedOrNotAtAll) {
  AppHarness harness(AppConfig{}, info("1.0.0", ""));
  harness.start();
  harness.app().updateCheck().openDownloadLink();
  EXPECT_EQ(harness.openedLinks, std::vector<std::string>{"https://download.example/"});
  harness.linkOpenerWorks = false;
  testing::LogCapture log;
  harness.app().externalLinks().openLink("https://nowhere.example/");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Failed to open link: https://nowhere.example/"});

  AppInfoConfig noLink = info("1.0.0", "");
  noLink.links.download = "  ";
  AppHarness other(AppConfig{}, noLink);
  other.start();
  other.app().updateCheck().openDownloadLink();
  EXPECT_TRUE(other.openedLinks.empty());
}

}  // namespace
}  // namespace quill
