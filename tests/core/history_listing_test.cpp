/*
 * Checks the pure listing functions on a fixed history, then the model that records visits,
 * removes them and saves them to a file. The listing tests need no event loop, as the sample
 * carries its own times. The model test runs on a virtual loop: loading has to finish before
 * visits are recorded, and time has to be advanced before the saved file is read.
 */
#include "core/app/history_listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/app/history_model.h"
#include "temp_home.h"
#include "virtual_event_loop.h"

namespace quill::testing {
namespace {

using std::chrono::milliseconds;
using Urls = std::vector<std::string>;

constexpr std::int64_t kJan3 = 1798934400000;  // 2027-01-03 00:00 UTC
constexpr std::int64_t kHour = 3600 * 1000;

// The offsets from kJan3 spread four entries over three days: 09:00 and 10:00 on 3 January, 22:00
// on 2 January (minus 2 hours) and 18:00 on 1 January (minus 30 hours).
HistoryData sample() {
  HistoryData history;
  history.put({"https://www.news.test/today", 1, kJan3 + 9 * kHour, std::vector<std::int64_t>{1},
               "Morning News"});
  history.put(
      {"https://news.test/sport", 2, kJan3 + 10 * kHour, std::vector<std::int64_t>{1, 2}, "Sport"});
  history.put(
      {"https://docs.test/guide", 1, kJan3 - 2 * kHour, std::vector<std::int64_t>{2}, "The Guide"});
  // An entry with no profile list is still listed for profile 1, as the first case below expects.
  history.put({"https://old.test/", 4, kJan3 - 30 * kHour, std::nullopt, ""});
  return history;
}

// Puts the day before each address, so that an entry grouped under the wrong date fails the
// comparison.
Urls urlsOf(const std::vector<HistoryDay>& days) {
  Urls urls;
  for (const HistoryDay& day : days) {
    for (const HistoryEntry& entry : day.visits) urls.push_back(day.date + " " + entry.url);
  }
  return urls;
}

TEST(HistoryListing, GroupsAProfilesVisitsByDayLatestFirstAndSearchesTitleAndAddress) {
  const HistoryData history = sample();
  struct Case {
    const char* label;
    std::optional<std::int64_t> profile;
    const char* query;
    Urls listed;
  } cases[] = {
      {"profile 1, everything",
       1,
       "",
       {"2027-01-03 https://news.test/sport", "2027-01-03 https://www.news.test/today",
        "2027-01-01 https://old.test/"}},
      {"shared", std::nullopt, "GUIDE", {"2027-01-02 https://docs.test/guide"}},
      {"profile 1 does not see profile 2's", 1, "guide", {}},
      {"every word, title or address",
       1,
       "news morning",
       {"2027-01-03 https://www.news.test/today"}},
      {"no match", 2, "nothing", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(urlsOf(HistoryListing::build(history, c.profile, c.query)), c.listed) << c.label;

  // The limit keeps the newest visits over all profiles: 10:00 and 09:00 on 3 January fill the 2
  // places, and the older days vanish altogether.
  EXPECT_EQ(urlsOf(HistoryListing::build(history, std::nullopt, "", 2)),
            (Urls{"2027-01-03 https://news.test/sport", "2027-01-03 https://www.news.test/today"}))
      << "the latest within the limit";
  const auto days = HistoryListing::build(history, std::nullopt, "");
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(HistoryListing::urlsOfDay(days, "2027-01-03"),
            (Urls{"https://news.test/sport", "https://www.news.test/today"}));
  // Letter case, a leading www, the port and the path do not tell sites apart.
  EXPECT_EQ(HistoryListing::siteOf("https://WWW.News.test:8080/x"), "news.test");
  // Here the 09:00 visit stands before the 10:00 one, so this list is not latest first as the
  // listing is.
  EXPECT_EQ(HistoryListing::urlsOfSite(history, 1, "news.test"),
            (Urls{"https://www.news.test/today", "https://news.test/sport"}));
  // An empty site matches nothing, so forgetting it cannot remove unrelated visits.
  EXPECT_TRUE(HistoryListing::urlsOfSite(history, 1, "").empty());
}

TEST(HistoryListing, DeletingAProfilesEntriesLeavesThemToTheOtherProfilesAndSaves) {
  TempHome home;
  VirtualEventLoop loop;
  FileQueue files(inlineRunner(loop));
  SaveTracker saves(loop);
  HistoryModel model(loop, files, saves, milliseconds(400));
  Task<void> loading = model.load(1000);
  ASSERT_TRUE(loop.runUntil([&] { return loading.isReady(); }));
  const HistoryData visited = sample();
  for (const HistoryEntry& entry : visited.entries()) {
    // An entry without profiles is recorded for profile 1, since recordVisit is given one profile
    // per call.
    for (std::int64_t profile : entry.profiles.value_or(std::vector<std::int64_t>{1}))
      model.recordVisit(entry.url, entry.lastVisited, 1000, profile);
  }
  EXPECT_EQ(model.removeVisits({"https://news.test/sport", "https://docs.test/guide"}, 1), 1u)
      << "profile 1 never visited the guide";
  ASSERT_NE(model.entries().find("https://news.test/sport"), nullptr) << "profile 2's visit stays";
  EXPECT_FALSE(model.entries().find("https://news.test/sport")->visitedBy(1));
  // Without a profile the whole entry goes, for whoever visited it, and its address must leave the
  // completion index too.
  EXPECT_EQ(model.removeVisits({"https://news.test/sport"}, std::nullopt), 1u);
  EXPECT_EQ(model.entries().find("https://news.test/sport"), nullptr);
  EXPECT_EQ(model.completionIndex().suggestions("sport", 8, std::nullopt), Urls{});
  // The save is delayed by the 400 ms given to the model; after that the file holds the sample's
  // four entries less the removed one.
  loop.advance(milliseconds(400));
  loop.runPending();
  EXPECT_EQ(parseHistoryText(readTextFile(historyPath())).size(), 3u);
  model.dispose();
}

}  // namespace
}  // namespace quill::testing
