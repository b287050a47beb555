/*
 * Checks which visits a browsing history keeps and which of them it suggests, using a real model
 * and tile list on a virtual loop. Visits are recorded under a profile, and suggestions are asked
 * for by tile, whose profile decides what is visible. The history reads the configuration and the
 * pause flag as they stand at the time, so tests change those members directly, but a removed
 * profile or a lower limit takes effect through configChanged().
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app_harness.h"
#include "core/app/browsing_history.h"
#include "temp_home.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

// The history's rules over a real model, without the rest of the app.
class BrowsingHistoryTest : public testing::TempHomeTest {
 protected:
  // The two tiles show the same address and differ only in profile, so a difference in their
  // suggestions can come from nothing else. Loading is finished here so that no test records
  // visits into a history that is still being read.
  BrowsingHistoryTest() {
    ProfileConfig home;
    home.id = 1;
    ProfileConfig work;
    work.id = 2;
    config.profiles = {home, work};
    tiles.openTile(makeTile("home", "https://a.example/", 1));
    tiles.openTile(makeTile("work", "https://a.example/", 2));
    Task<void> loading = history.load();
    loop.runUntil([&] { return loading.isReady(); });
    loading.get();
  }

  // A set drops order and repeats, so comparisons made with it say only which addresses remain.
  std::set<std::string> urls() const {
    std::set<std::string> all;
    for (const HistoryEntry& entry : history.sortedEntries()) all.insert(entry.url);
    return all;
  }

  AppConfig config;
  testing::VirtualEventLoop loop;
  FileQueue files{testing::inlineRunner(loop)};
  SaveTracker saves{loop};
  HistoryModel model{loop, files, saves, Milliseconds{400}};
  TileManager tiles{4};
  bool paused = false;
  // The callback reads the flag on each call, so a test can pause and resume without rebuilding
  // the history.
  BrowsingHistory history{config, loop, model, tiles, [this] { return paused; }};
};

TEST_F(BrowsingHistoryTest, EachTileCompletesFromItsProfileUnlessProfilesShare) {
  history.recordVisit("https://home.example/", 1);
  history.recordVisit("https://work.example/", 2);
  EXPECT_EQ(history.suggestionsFor("home", "h"),
            (std::vector<std::string>{"https://home.example/"}));
  // The letter matches the start of the host name, not of "https", and work.example belongs to
  // profile 2, so nothing is left for this tile.
  EXPECT_TRUE(history.suggestionsFor("home", "w").empty());
  config.history.shareAcrossProfiles = true;
  EXPECT_EQ(history.suggestionsFor("home", "w"),
            (std::vector<std::string>{"https://work.example/"}));
}

TEST_F(BrowsingHistoryTest, VisitsWhileRecordingIsPausedAreNotCounted) {
  paused = true;
  history.recordVisit("https://home.example/", 1);
  EXPECT_TRUE(history.entries().empty());
  paused = false;
  history.recordVisit("https://home.example/", 1);
  EXPECT_EQ(history.entries().size(), 1u);
}

TEST_F(BrowsingHistoryTest, AChangedConfigurationTakesItsRemovedProfilesAndItsLimitAlong) {
  const std::pair<const char*, std::int64_t> visits[] = {{"https://home.example/", 1},
                                                         {"https://work.example/", 2},
                                                         {"https://both.example/", 1},
                                                         {"https://both.example/", 2},
                                                         {"https://newest.example/", 1}};
  for (const auto& [url, profile] : visits) {
    history.recordVisit(url, profile);
    // Spacing the visits a second apart gives each its own time: home.example at 0 s is the oldest
    // and newest.example at 4 s the latest.
    loop.advance(Milliseconds{1000});
  }
  // A copy is needed because the history already sees the live configuration, and the removed
  // profile can only be found by comparing it with the earlier state.
  const AppConfig before = config;
  config.profiles.pop_back();
  history.configChanged(before);
  // The address both.example was visited under both profiles and survives on its visit from
  // profile 1.
  EXPECT_EQ(urls(), (std::set<std::string>{"https://both.example/", "https://home.example/",
                                           "https://newest.example/"}))
      << "only the removed profile's own address goes";

  // Taken after the profile was removed, so that the limit is the only difference this time. Of
  // the three addresses left, home.example has the oldest visit and is the one dropped.
  const AppConfig unchangedProfiles = config;
  config.history.maxEntries = 2;
  history.configChanged(unchangedProfiles);
  EXPECT_EQ(urls(), (std::set<std::string>{"https://both.example/", "https://newest.example/"}))
      << "the history keeps to its new limit";
}

TEST_F(BrowsingHistoryTest, ClearingAProfileKeepsTheOthersVisits) {
  history.recordVisit("https://home.example/", 1);
  history.recordVisit("https://work.example/", 2);
  Task<void> clearing = history.clear(1);
  // Clearing finishes with the work already queued, without the clock being moved.
  loop.runPending();
  ASSERT_TRUE(clearing.isReady());
  std::vector<std::string> left;
  for (const HistoryEntry& entry : history.sortedEntries()) left.push_back(entry.url);
  EXPECT_EQ(left, std::vector<std::string>{"https://work.example/"});
}

}  // namespace
}  // namespace quill
