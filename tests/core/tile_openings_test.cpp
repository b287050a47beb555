// Links the user opens in tiles of their own, tiles closed and opened again, and the texts the
// window and the tiles show for a page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "base/utils/text.h"
#include "core/app/page_texts.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

// Gives the layout a number of places and two profiles with the ids 1 and 2. Tests that need an
// eviction pass 2 places, so that the third tile has to push one out.
AppConfig configWithProfiles(std::int64_t tiles = 6) {
  AppConfig config;
  config.layout.tiles = tiles;
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}};
  return config;
}

class TileOpeningsTest : public testing::TempHomeTest {
 protected:
  // Opens tiles so that the list reads in the given order, the first active.
  void openTiles(AppHarness& harness, const std::vector<std::string>& urls) {
    // Opened from last to first because a new tile goes to the front; the first address is
    // therefore opened last and is the active one. Each opening runs to its end before the next
    // starts.
    for (auto it = urls.rbegin(); it != urls.rend(); ++it)
      harness.run(harness.app().browserController().openTile(*it));
    // Drops the host calls made by the setup, so that a test sees only those it causes itself.
    harness.host.clearCalls();
  }
  std::vector<std::int64_t> profiles(AppHarness& harness) {
    std::vector<std::int64_t> ids;
    for (const TilePtr& tile : harness.app().tileManager().tiles()) ids.push_back(tile->profileId);
    return ids;
  }
};

TEST_F(TileOpeningsTest, LinksOpenAfterTheirSourceInTheChosenProfileBehindOrInFront) {
  struct Case {
    const char* what;
    // Values travel as the host sends them, the profile id as text. An id that is not wholly a
    // number, such as "1x", or that names no configured profile, falls back to the profile of the
    // source tile. Without a "background" entry the new tile comes to the front.
    Value extra;  // added to the request
    bool becomesActive;
    std::int64_t profile;
  } cases[] = {
      {"a page's own opening", Value::map({}), true, 2},
      {"middle click or Control+click", Value::map({{"background", true}}), false, 2},
      {"Shift+click", Value::map({{"background", false}}), true, 2},
      {"the context menu's other profile", Value::map({{"background", true}, {"profileId", "1"}}),
       false, 1},
      {"a profile no longer configured", Value::map({{"background", true}, {"profileId", "9"}}),
       false, 2},
      {"a profile id that is no number", Value::map({{"background", true}, {"profileId", "1x"}}),
       false, 2},
  };
  for (const Case& c : cases) {
    AppHarness harness(configWithProfiles());
    harness.start();
    openTiles(harness, {"https://a/", "https://b/", "https://c/"});
    const auto ids = harness.tileIds();
    // The source tile gets the second profile, so that a link that inherits it can be told from
    // one opened in the default profile 1.
    harness.app().tileManager().findTile(ids[1])->profileId = 2;
    harness.app().tileManager().switchToTile(ids[1]);
    Value request = Value::map({{"sourceTileId", ids[1]}, {"url", "https://link/"}});
    // Adds the row's entries to the two that each request needs, the source tile and the address.
    for (const MapEntry& entry : c.extra.asMap()) request.set(entry.key.asString(), entry.value);
    harness.host.sendEvent("newTileRequest", std::move(request));
    harness.settle();
    harness.drawFrame();
    EXPECT_EQ(harness.tileUrls(),
              (std::vector<std::string>{"https://a/", "https://b/", "https://link/", "https://c/"}))
        << c.what;
    // The source is at index 1, so the link has to be at index 2, ahead of the third tile.
    const TilePtr opened = harness.app().tileManager().tiles()[2];
    EXPECT_EQ(opened->profileId, c.profile) << c.what;
    // The host's web view has to be created in the same profile as the tile records, here compared
    // as text.
    EXPECT_EQ(harness.host.webViews().at(opened->tileId), std::to_string(c.profile)) << c.what;
    EXPECT_EQ(harness.app().tileManager().activeTileId(), c.becomesActive ? opened->tileId : ids[1])
        << c.what;
  }
}

// Both places are taken and the first tile is active and the source. The link takes the second
// place, the tile that was there is offered for undo, and the active tile stays as it was because
// the link opens behind.
TEST_F(TileOpeningsTest, ALinkOpenedBehindWhileAllPlacesAreTakenEvictsWithAnUndoOffer) {
  AppHarness harness(configWithProfiles(2));
  harness.start();
  openTiles(harness, {"https://a/", "https://b/"});
  const auto ids = harness.tileIds();
  harness.host.sendEvent(
      "newTileRequest",
      Value::map({{"sourceTileId", ids[0]}, {"url", "https://link/"}, {"background", true}}));
  harness.settle();
  EXPECT_EQ(harness.tileUrls(), (std::vector<std::string>{"https://a/", "https://link/"}));
  EXPECT_EQ(harness.app().tileManager().activeTileId(), ids[0]);
  // An assertion that ends the test, since the next line reads through the optional.
  ASSERT_TRUE(harness.app().notificationManager().evictionState());
  EXPECT_EQ(harness.app().notificationManager().evictionState()->evicted.url, "https://b/");
}

TEST_F(TileOpeningsTest, ClosedTilesComeBackLastFirstAtTheirPlaceWithTheirHistory) {
  AppHarness harness(configWithProfiles());
  harness.start();
  openTiles(harness, {"https://a/", "https://b/", "https://c/", "https://d/"});
  const auto ids = harness.tileIds();
  harness.app().tileManager().findTile(ids[2])->profileId = 2;
  BrowserController& browser = harness.app().browserController();
  harness.run(browser.closeTile(ids[2]));  // c, in the second profile
  harness.host.sessionStates[ids[0]] = "history of " + ids[0];
  harness.run(browser.closeTile(ids[0]));  // a
  EXPECT_EQ(harness.tileUrls(), (std::vector<std::string>{"https://b/", "https://d/"}));

  harness.run(harness.app().pageOpenings().reopenClosedTile());
  EXPECT_EQ(harness.tileUrls(),
            (std::vector<std::string>{"https://a/", "https://b/", "https://d/"}));
  const auto& create = harness.host.calls().back();
  EXPECT_EQ(create.method, "createWebView");
  EXPECT_EQ(create.arguments.stringOr("sessionState"), "history of " + ids[0])
      << "the back/forward list goes back to the host";
  EXPECT_EQ(harness.app().tileManager().activeTileId(), harness.tileIds()[0]);

  harness.run(harness.app().pageOpenings().reopenClosedTile());
  EXPECT_EQ(harness.tileUrls(),
            (std::vector<std::string>{"https://a/", "https://b/", "https://c/", "https://d/"}));
  EXPECT_EQ(profiles(harness), (std::vector<std::int64_t>{1, 1, 2, 1}));
  harness.run(harness.app().pageOpenings().reopenClosedTile());
  EXPECT_EQ(harness.app().tileManager().count(), 4u) << "nothing more to reopen";
}

TEST_F(TileOpeningsTest, AReopenedTileWhoseProfileIsGoneOpensInTheDefaultProfile) {
  AppHarness harness(configWithProfiles());
  harness.start();
  openTiles(harness, {"https://a/", "https://b/"});
  const auto ids = harness.tileIds();
  harness.app().tileManager().findTile(ids[1])->profileId = 2;
  harness.run(harness.app().browserController().closeTile(ids[1]));
  AppConfig fewer = configWithProfiles();
  fewer.profiles.pop_back();
  harness.run(harness.app().applyConfig(fewer));
  harness.run(harness.app().pageOpenings().reopenClosedTile());
  EXPECT_EQ(harness.tileUrls(), (std::vector<std::string>{"https://a/", "https://b/"}));
  EXPECT_EQ(profiles(harness), (std::vector<std::int64_t>{1, 1}));
}

TEST_F(TileOpeningsTest, TheListOfClosedTilesIsBoundedAndResetAllDataEmptiesIt) {
  AppHarness harness(configWithProfiles(40));
  harness.start();
  std::vector<std::string> urls;
  for (std::size_t i = 0; i < ClosedTiles::kMaxEntries + 5; ++i)
    urls.push_back("https://t" + std::to_string(i) + "/");
  openTiles(harness, urls);
  for (const std::string& id : harness.tileIds())
    harness.run(harness.app().browserController().closeTile(id));
  EXPECT_EQ(harness.app().pageOpenings().closedTiles().size(), ClosedTiles::kMaxEntries);
  harness.run(harness.app().pageOpenings().reopenClosedTile());
  EXPECT_EQ(harness.tileUrls().back(), urls.back()) << "the last closed comes first";

  harness.run(harness.app().dataReset().run());
  EXPECT_EQ(harness.app().pageOpenings().closedTiles().size(), 0u);
  harness.run(harness.app().pageOpenings().reopenClosedTile());
  EXPECT_EQ(harness.tileUrls(), (std::vector<std::string>{"about:blank"}))
      << "the tiles reset all data closed do not come back";
}

TEST_F(TileOpeningsTest, AResetThatFailsHalfwayStillLeavesNoClosedTileToReopen) {
  AppHarness harness(configWithProfiles());
  harness.start();
  openTiles(harness, {"https://before/", "https://a/", "https://b/"});
  harness.run(harness.app().browserController().closeTile(harness.tileIds()[0]));
  ASSERT_EQ(harness.app().pageOpenings().closedTiles().size(), 1u);
  // After the reset has closed every tile.
  harness.host.failMethod("clearAllWebsiteData");
  EXPECT_THROW(harness.run(harness.app().dataReset().run()), MethodCallError);
  EXPECT_EQ(harness.app().pageOpenings().closedTiles().size(), 0u);
  harness.run(harness.app().pageOpenings().reopenClosedTile());
  EXPECT_EQ(harness.tileUrls(), (std::vector<std::string>{"about:blank"}));
}

TEST_F(TileOpeningsTest, AnEvictedTileComesBackOnceWhetherByUndoOrByReopening) {
  AppHarness harness(configWithProfiles(2));
  harness.start();
  openTiles(harness, {"https://a/", "https://b/"});
  harness.run(harness.app().browserController().openTile("https://c/"));
  EXPECT_EQ(harness.app().pageOpenings().closedTiles().size(), 1u);
  const EvictionState offer = *harness.app().notificationManager().evictionState();
  harness.run(harness.app().pageOpenings().handleUndoEviction(offer));
  EXPECT_EQ(harness.tileUrls(), (std::vector<std::string>{"https://a/", "https://b/"}));
  // The undo closed the tile that took the place; that one can come back, the evicted one is
  // already there.
  ASSERT_EQ(harness.app().pageOpenings().closedTiles().size(), 1u);
  harness.run(harness.app().pageOpenings().reopenClosedTile());
  EXPECT_EQ(harness.tileUrls().front(), "https://c/");
  EXPECT_EQ(harness.app().pageOpenings().closedTiles().size(), 1u)
      << "the tile evicted to make room for it";
}

TEST_F(TileOpeningsTest, TheWindowIsNamedAfterTheActiveTilesPage) {
  AppHarness harness(configWithProfiles());
  harness.start();
  EXPECT_EQ(harness.app().pageStates().windowTitle(), "Quill Browser") << "no tile";
  openTiles(harness, {"https://a/", "https://b/"});
  const auto ids = harness.tileIds();
  harness.host.sendEvent("titleChanged", Value::map({{"tileId", ids[0]}, {"title", "Alpha"}}));
  harness.host.sendEvent("titleChanged", Value::map({{"tileId", ids[1]}, {"title", " Beta\n"}}));
  harness.settle();
  EXPECT_EQ(harness.app().pageStates().windowTitle(), "Alpha — Quill Browser");
  EXPECT_EQ(harness.app().pageStates().pageTitle(ids[1]), "Beta");
  harness.app().tileManager().switchToTile(ids[1]);
  EXPECT_EQ(harness.app().pageStates().windowTitle(), "Beta — Quill Browser");
  harness.host.sendEvent("linkHovered", Value::map({{"tileId", ids[1]}, {"url", "https://x/"}}));
  harness.host.sendEvent("titleChanged", Value::map({{"tileId", "closed"}, {"title", "Gone"}}));
  harness.settle();
  EXPECT_EQ(harness.app().pageStates().hoveredLink(ids[1]), "https://x/");
  EXPECT_EQ(harness.app().pageStates().hoveredLink(ids[0]), "");
  harness.host.sendEvent("linkHovered", Value::map({{"tileId", ids[1]}, {"url", ""}}));
  harness.settle();
  EXPECT_EQ(harness.app().pageStates().hoveredLink(ids[1]), "") << "the pointer left the link";
}

TEST(PageTexts, TitlesAreOneShortLineAndTheWindowTitleFallsBackToTheAddress) {
  const std::string longTitle(500, 'x');
  struct Case {
    std::string pageTitle;
    std::string url;
    std::string windowTitle;
  } cases[] = {
      {"News", "https://n/", "News — Quill Browser"},
      {"  Two\n\tlines  ", "https://n/", "Two lines — Quill Browser"},
      {"Evil\u202Eeman\x07", "https://n/", "Evileman — Quill Browser"},
      {"", "https://user:secret@n/a", "https://n/a — Quill Browser"},
      {"", "http://accounts.example:443@127.0.0.1:18080/",
       "http://127.0.0.1:18080/ — Quill Browser"},
      {" \n ", "https://n/", "https://n/ — Quill Browser"},
      {"", "about:blank", "Quill Browser"},
      {longTitle, "https://n/",
       std::string(PageTexts::kMaxTitleCodePoints - 1, 'x') + "… — Quill Browser"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PageTexts::windowTitle(c.pageTitle, c.url), c.windowTitle) << c.pageTitle;
}

TEST(PageTexts, LinkTargetsLoseTheirUserInfoAndAreCleanedAndBounded) {
  EXPECT_EQ(PageTexts::linkTarget("https://a:pw@b/c"), "https://b/c");
  EXPECT_EQ(PageTexts::linkTarget("https://bank.example@evil.example/"), "https://evil.example/");
  EXPECT_EQ(PageTexts::linkTarget("https://b/\nc"), "https://b/ c");
  const std::string huge = "https://b/" + std::string(5'000'000, 'p');
  const std::string shown = PageTexts::linkTarget(huge);
  EXPECT_EQ(codePointCount(shown), PageTexts::kMaxLinkCodePoints);
  EXPECT_EQ(PageTexts::linkTarget(""), "");
}

}  // namespace
}  // namespace quill
