/*
 * Follows filter lists from download or local file to translated part files on disk and on to the
 * web view host. Most tests drive a keeper with a virtual clock, a scripted fetcher and a
 * temporary home, and record each set of lists it publishes. One test connects the content
 * blocking to a fake host over an in-process channel, and the last uses the real fetcher against a
 * local HTTPS server on the main loop.
 */
#include "core/blocking/filter_list_keeper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <deque>
#include <stdexcept>

#include "app_harness.h"
#include "base/async/completion.h"
#include "base/async/run_without_waiting.h"
#include "base/utils/files.h"
#include "base/utils/json.h"
#include "core/blocking/content_blocking.h"
#include "fake_host.h"
#include "main_loop_wait.h"
#include "temp_home.h"
#include "test_certificates.h"
#include "test_http_server.h"
#include "virtual_event_loop.h"

namespace quill::testing {
namespace {

constexpr char kUrl[] = "https://lists.test/easylist.txt";
constexpr char kFirst[] = "[Adblock Plus 2.0]\n||ads.test^\n##.ad\n";
constexpr char kSecond[] = "[Adblock Plus 2.0]\n||ads.test^\n||tracker.test^\n";

// Answers each download from a script: a list's text, or a failure.
class ScriptedFetcher final : public FilterListFetcher {
 public:
  // The address is recorded before the outcome is decided, so failed attempts count in urls too.
  // The co_return makes this a coroutine, so both exceptions reach the code awaiting the task.
  Task<std::string> fetch(std::string url) override {
    urls.push_back(url);
    if (replies.empty()) throw std::runtime_error("offline");
    std::optional<std::string> reply = replies.front();
    replies.pop_front();
    if (!reply) throw std::runtime_error("connection refused");
    co_return *reply;
  }
  // An entry without a value fails as a refused connection; an empty queue fails as offline, which
  // is the state a test starts in unless it sets replies.
  std::deque<std::optional<std::string>> replies;
  std::vector<std::string> urls;
};

class FilterListKeeperTest : public ::testing::Test {
 protected:
  // Each keeper shares the fixture's directory, so making a second one plays the part of a
  // restart. It uses the fixture's members and must be destroyed before them.
  std::unique_ptr<FilterListKeeper> makeKeeper() {
    return std::make_unique<FilterListKeeper>(
        loop, inlineRunner(loop), fetcher, directory,
        [this](std::vector<ContentFilterList> lists) { published.push_back(std::move(lists)); });
  }
  // Runs start() until it completes. The coroutine reaches its captures through the run lambda, so
  // run, started and sources must stay alive until then, which the wait below ensures. A failed
  // assertion here leaves only this helper, not the calling test. The 24 is the refresh age in
  // hours.
  void startAndSettle(FilterListKeeper& keeper, std::vector<FilterListSource> sources) {
    Completion<Done> started;
    auto run = [&]() -> Task<void> {
      co_await keeper.start(std::move(sources), 24);
      started.resolve(Done{});
    };
    runWithoutWaiting(run(), "Starting the filter lists");
    ASSERT_TRUE(loop.runUntil([&] { return started.isDone(); }));
  }
  // Valid only once something was published; at(0) throws if the latest set has no list.
  const ContentFilterList& lastList() { return published.back().at(0); }

  TempHome home;
  VirtualEventLoop loop;
  ScriptedFetcher fetcher;
  // Built from home, which must therefore be declared earlier.
  std::string directory = home.home() + "/.cache/quill-browser/content-filters";
  std::vector<std::vector<ContentFilterList>> published;
};

TEST_F(FilterListKeeperTest, ADownloadIsTranslatedKeptAndOnlyRefreshedWhenADayHasPassed) {
  fetcher.replies = {kFirst};
  auto keeper = makeKeeper();
  startAndSettle(*keeper, {{kUrl, std::nullopt}});
  ASSERT_EQ(published.size(), 2u);  // nothing kept yet, then the download
  EXPECT_TRUE(published[0].empty());
  const ContentFilterList first = lastList();
  ASSERT_EQ(first.partFiles.size(), 1u);
  const Json rules = parseJsonText(*readFileIfExists(first.partFiles[0]));
  EXPECT_EQ(rules.size(), 2u);
  // The list has three lines, and its header is not counted as a rule.
  EXPECT_EQ(keeper->kept().at(first.key).translated, 3u - 1u);

  // Before a day has passed: no download.
  loop.advance(std::chrono::hours(23));
  EXPECT_EQ(fetcher.urls.size(), 1u);
  // A failed download keeps the version in force.
  loop.advance(std::chrono::hours(1));
  // The script is empty by now, so this attempt fails: the count of addresses grows while nothing
  // new is published.
  EXPECT_EQ(fetcher.urls.size(), 2u);
  EXPECT_EQ(published.size(), 2u);
  // The next hour's check tries again and gets the new text.
  fetcher.replies = {kSecond};
  loop.advance(std::chrono::hours(1));
  ASSERT_TRUE(loop.runUntil([&] { return published.size() == 3u; }));
  EXPECT_NE(lastList().version, first.version);
  EXPECT_FALSE(fileExists(first.partFiles[0])) << "the old version's parts are gone";
}

TEST_F(FilterListKeeperTest, TheNextStartHandsOverTheKeptVersionWithoutDownloadingOrTranslating) {
  fetcher.replies = {kFirst};
  {
    // The inner scope destroys the first keeper, so only the files in the directory carry over to
    // the second.
    auto keeper = makeKeeper();
    startAndSettle(*keeper, {{kUrl, std::nullopt}});
  }
  const ContentFilterList kept = lastList();
  published.clear();
  fetcher.urls.clear();
  // Well under the 24 hours, so the kept version still counts as fresh and the empty script is
  // never asked.
  loop.advance(std::chrono::hours(2));
  auto keeper = makeKeeper();
  startAndSettle(*keeper, {{kUrl, std::nullopt}});
  // One publication, where a first start makes two: the kept list goes out directly and no
  // download follows.
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0], std::vector<ContentFilterList>{kept});
  EXPECT_TRUE(fetcher.urls.empty());
}

TEST_F(FilterListKeeperTest, ALocalSeedServesUntilTheFirstDownloadSucceeds) {
  const std::string seed = home.home() + "/seed.txt";
  writeFileAtomically(seed, kFirst);
  auto keeper = makeKeeper();
  startAndSettle(*keeper, {{kUrl, seed}});
  ASSERT_FALSE(published.back().empty());
  const std::string seeded = lastList().version;
  EXPECT_EQ(fetcher.urls.size(), 1u);  // failed: offline
  // With only the seed in force, the next hourly check already tries again instead of waiting out
  // the 24 hours.
  fetcher.replies = {kSecond};
  loop.advance(std::chrono::hours(1));
  ASSERT_TRUE(loop.runUntil([&] { return lastList().version != seeded; }));
}

TEST_F(FilterListKeeperTest, AFileIsReadAtStartAndWhatIsNoListIsRefused) {
  const std::string file = home.home() + "/mine.txt";
  writeFileAtomically(file, "/my-ads/*\n");
  // A reply without a single rule (an empty body, a server's mistake) is no list.
  fetcher.replies = {"! nothing\n"};
  auto keeper = makeKeeper();
  startAndSettle(*keeper, {{"file://" + file, std::nullopt}, {kUrl, std::nullopt}});
  // Only the file's list gets through: the reply for the other address holds just a comment and is
  // refused.
  ASSERT_EQ(published.back().size(), 1u);
  EXPECT_EQ(parseJsonText(*readFileIfExists(lastList().partFiles[0]))[0]["trigger"]["url-filter"],
            "/my-ads/");
  // The file is not read again at the hourly checks.
  writeFileAtomically(file, "/other/*\n");
  const std::size_t before = published.size();
  loop.advance(std::chrono::hours(1));
  EXPECT_EQ(published.size(), before);
}

TEST_F(FilterListKeeperTest,
       TheHostLearnsTheListsAndTheProfilesWithoutBlockingAsTheSettingsChange) {
  // The content blocking sends through webviewHost at the app end, and the fake host records the
  // calls arriving at the other end.
  InProcessChannel channel{"browser/webview", loop};
  FakeHost host{channel.hostEnd(), loop};
  WebViewHost webviewHost{channel.appEnd(), loop};
  const std::string file = home.home() + "/mine.txt";
  writeFileAtomically(file, "/my-ads/*\n");
  AppConfig config;
  config.contentBlocking.lists = {"file://" + file};
  config.profiles[1].contentBlocking = false;
  ContentBlocking blocking(loop, inlineRunner(loop), fetcher, webviewHost, directory);
  blocking.configChanged(config);
  // Searches from the newest call backwards, so it gives the filters now in force at the host, or
  // nothing if none were sent.
  auto lastSent = [&]() -> std::optional<SetContentFiltersArguments> {
    for (auto call = host.calls().rbegin(); call != host.calls().rend(); ++call) {
      if (call->method == SetContentFiltersArguments::kMethod)
        return SetContentFiltersArguments::decode(call->arguments);
    }
    return std::nullopt;
  };
  // Waits for a non-empty set, as an earlier message may carry no lists yet.
  ASSERT_TRUE(loop.runUntil([&] { return lastSent() && !lastSent()->lists.empty(); }));
  // Asked before anything else: the restored pages wait for the lists kept before.
  ASSERT_FALSE(host.calls().empty());
  EXPECT_EQ(host.calls().front().method, webview_method::kAwaitContentFilters);
  EXPECT_EQ(lastSent()->profilesWithoutBlocking,
            std::vector<ProfileId>{ProfileId(config.profiles[1].id)});

  config.profiles[1].contentBlocking = true;
  blocking.configChanged(config);
  loop.runPending();
  EXPECT_TRUE(lastSent()->profilesWithoutBlocking.empty());
  EXPECT_EQ(lastSent()->lists.size(), 1u);
  EXPECT_TRUE(fetcher.urls.empty());
  const auto awaits = [&] {
    return std::count_if(host.calls().begin(), host.calls().end(), [](const auto& call) {
      return call.method == webview_method::kAwaitContentFilters;
    });
  };
  // The second configChanged() sent new filters but did not ask the host to wait again.
  EXPECT_EQ(awaits(), 1);

  // Without lists, nothing is waited for.
  ContentBlocking none(loop, inlineRunner(loop), fetcher, webviewHost, directory + "-none");
  config.contentBlocking.lists.clear();
  none.configChanged(config);
  loop.runPending();
  EXPECT_EQ(awaits(), 1);
}

TEST(HttpsFilterListFetcher, DownloadsFromAnHttpsServerAndRefusesPlainHttp) {
  GObjectPtr<GTlsCertificate> certificate = selfSignedCertificate();
  TestHttpServer server(certificate.get());
  server.handle("/list.txt", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200, kFirst, "text/plain");
  });
  server.handle("/gone", [](SoupServerMessage* m) { TestHttpServer::respond(m, 404, ""); });
  HttpsFilterListFetcher fetcher;
  // A self-signed certificate fails the usual verification, so it has to be trusted before the
  // first fetch.
  fetcher.trustCertificate(certificate.get());
  std::optional<std::string> body;
  std::string failure;
  // Both results are cleared first, so each wait below ends on its own fetch and not on the one
  // before. The address is taken by value because the coroutine may outlive the temporary passed
  // in.
  auto fetch = [&](std::string url) -> Task<void> {
    body.reset();
    failure.clear();
    try {
      body = co_await fetcher.fetch(url);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  };
  runWithoutWaiting(fetch(server.url("/list.txt")), "Fetching");
  ASSERT_TRUE(iterateUntil([&] { return body || !failure.empty(); }));
  // If the fetch failed, the comparison shows the error text instead of an empty body.
  EXPECT_EQ(body.value_or(failure), kFirst);

  runWithoutWaiting(fetch(server.url("/gone")), "Fetching");
  ASSERT_TRUE(iterateUntil([&] { return body || !failure.empty(); }));
  EXPECT_EQ(failure, "HTTP status 404");

  std::string plain = server.url("/list.txt");
  // Swaps the five characters of https for http and keeps host, port and path, so only the scheme
  // differs from the address that worked.
  plain.replace(0, 5, "http");
  runWithoutWaiting(fetch(plain), "Fetching");
  ASSERT_TRUE(iterateUntil([&] { return body || !failure.empty(); }));
  EXPECT_EQ(failure, "not an https address");
}

}  // namespace
}  // namespace quill::testing
