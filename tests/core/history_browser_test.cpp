/*
 * Drives the history view's logic through a running app: visits are recorded in the app's history,
 * then listed, forgotten and opened through the browser object. What is listed depends on the
 * active tile's profile, or on the sharing setting, so the tests switch tiles or apply a new
 * config between calls. The fixture's start() must come first in each test, for it creates the
 * harness the other helpers use.
 */
#include "core/app/history_browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app_harness.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::hours;
using testing::AppHarness;
using Urls = std::vector<std::string>;

AppConfig twoProfiles(bool shared) {
  AppConfig config;
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}};
  config.history.shareAcrossProfiles = shared;
  return config;
}

// Drops the day boundaries but keeps the order, so one comparison checks both the order of the
// days and that of the visits within them.
Urls listed(const std::vector<HistoryDay>& days) {
  Urls urls;
  for (const HistoryDay& day : days) {
    for (const HistoryEntry& entry : day.visits) urls.push_back(entry.url);
  }
  return urls;
}

// A tile of each profile, the Work tile active; visits of yesterday and today.
class HistoryBrowserTest : public testing::TempHomeTest {
 protected:
  void start(bool shared) {
    harness = std::make_unique<AppHarness>(twoProfiles(shared));
    harness->start();
    // Work is opened last and so ends up active, which is why the tests begin with profile 2 in
    // scope.
    for (std::int64_t profile : {1, 2})
      harness->run(harness->app().browserController().openTile("about:blank", profile));
    BrowsingHistory& history = harness->app().history();
    history.recordVisit("https://www.site.test/old", 2);
    history.recordVisit("https://personal.test/", 1);
    // 25 hours always cross midnight, so the two visits above become yesterday's. A start at 23:00
    // or later would cross it twice and break the "Yesterday" label.
    harness->loop.advance(hours(25));
    history.recordVisit("https://site.test/new", 2);
    history.recordVisit("https://site.test/new", 1);
    history.recordVisit("https://other.test/", 2);
    history.recordTitle("https://other.test/", "Other Things", 2);
  }
  HistoryBrowser& browser() { return harness->app().historyBrowser(); }
  // The loop does not stop at its first match: with several tiles of one profile, the last in tile
  // order would stay active.
  void activateProfile(std::int64_t profile) {
    for (const TilePtr& tile : harness->app().tileManager().tiles()) {
      if (tile->profileId == profile) harness->app().tileManager().switchToTile(tile->tileId);
    }
  }
  std::unique_ptr<AppHarness> harness;
};

TEST_F(HistoryBrowserTest, ListsTheActiveTilesProfileByDayOrEveryProfileWhenShared) {
  start(false);
  EXPECT_EQ(browser().scope(), 2);
  EXPECT_EQ(browser().heading(), "History of profile Work");
  const auto days = browser().listing("");
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(browser().dayLabel(days[0].date), "Today");
  EXPECT_EQ(browser().dayLabel(days[1].date), "Yesterday");
  EXPECT_EQ(browser().dayLabel("2025-06-01"), "Sunday, 1 June 2025");
  EXPECT_EQ(listed(days),
            (Urls{"https://other.test/", "https://site.test/new", "https://www.site.test/old"}));
  EXPECT_EQ(listed(browser().listing("other things")), (Urls{"https://other.test/"})) << "by title";

  activateProfile(1);
  EXPECT_EQ(browser().scope(), 1) << "it follows the active tile";
  EXPECT_EQ(listed(browser().listing("")),
            (Urls{"https://site.test/new", "https://personal.test/"}));

  AppConfig shared = twoProfiles(true);
  harness->run(harness->app().applyConfig(shared));
  EXPECT_EQ(browser().scope(), std::nullopt);
  EXPECT_EQ(browser().heading(), "History of every profile");
  EXPECT_EQ(listed(browser().listing("")).size(), 4u);
}

TEST_F(HistoryBrowserTest, ForgetsAVisitADayOrASiteOfTheListedProfileOnly) {
  start(false);
  EXPECT_EQ(browser().forgetSite("https://site.test/anything"), 2u)
      << "the site with and without www";
  EXPECT_EQ(listed(browser().listing("")), (Urls{"https://other.test/"}));
  activateProfile(1);
  EXPECT_EQ(listed(browser().listing("")),
            (Urls{"https://site.test/new", "https://personal.test/"}))
      << "the other profile keeps its visits to the site";

  const auto days = browser().listing("");
  EXPECT_EQ(browser().forgetDay(days, days[1].date), 1u);
  EXPECT_EQ(listed(browser().listing("")), (Urls{"https://site.test/new"}));
  EXPECT_EQ(browser().forgetVisit("https://site.test/new"), 1u);
  EXPECT_TRUE(browser().listing("").empty());
  EXPECT_EQ(browser().forgetVisit("https://never.test/"), 0u);
}

TEST_F(HistoryBrowserTest, OpensAVisitInTheActiveTileOrANewTileOfTheListedProfile) {
  start(false);
  const std::string work = *harness->app().tileManager().activeTileId();
  browser().openInActiveTile("https://other.test/");
  harness->settle();
  EXPECT_EQ(harness->app().tileManager().findTile(work)->url, "https://other.test/");
  harness->drawFrame();
  EXPECT_EQ(harness->pageFocus.back(), work) << "the keyboard goes to the page";

  browser().openInNewTile("https://site.test/new");
  harness->settle();
  const TilePtr opened = harness->app().tileManager().activeTile();
  // The fixture opened two tiles, so a third proves that the active tile was not reused.
  ASSERT_EQ(harness->app().tileManager().count(), 3u);
  EXPECT_EQ(opened->url, "https://site.test/new");
  EXPECT_EQ(opened->profileId, 2) << "in the profile whose history it is";
}

}  // namespace
}  // namespace quill
