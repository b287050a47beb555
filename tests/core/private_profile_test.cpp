/*
 * Runs the app in a test harness with one ordinary and one private profile, and checks which data
 * reaches the files on disk. The tests open tiles through the fixture, feed the host made-up
 * navigation, permission and download events, let the delayed saves run, then search the written
 * text for host names or file names. Checks that private data is absent are mostly paired with
 * checks that ordinary data is present, so a save that never happened can't pass for privacy. The
 * last tests cover how a new private profile gets its id and label, and how it is reused.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/app/private_profile_maker.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "core/config/settings_loader.h"
#include "core/config/tile_state_store.h"
#include "core/downloads/download_store.h"
#include "core/page/site_zoom_store.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::AppHarness;
using testing::readTextFile;

// Deliberately not 2: the gap after id 1 shows that a new id follows the highest one in use, not
// the number of profiles. The download test repeats this value as the text "3", so change both
// together.
constexpr std::int64_t kPrivate = 3;
constexpr const char* kKeptPage = "https://kept.example/";
constexpr const char* kPrivatePage = "https://hidden.example/";

AppConfig configWithPrivateProfile() {
  AppConfig config;
  ProfileConfig hidden{kPrivate, "Hidden", "#5E35B1"};
  hidden.isPrivate = true;
  config.profiles = {{1, "Personal", "#43A047"}, hidden};
  return config;
}

// A missing file reads as empty text, so a search for a forbidden string also succeeds when
// nothing was written. Pair such a check with one for text that must be there.
std::string fileText(const std::string& path) {
  return std::filesystem::exists(path) ? readTextFile(path) : "";
}

// GoogleTest builds a new fixture for each test, so each one starts its own app with the same two
// profiles and no tiles or settings carried over from another test.
class PrivateProfileTest : public testing::TempHomeTest {
 protected:
  PrivateProfileTest() : harness(configWithPrivateProfile()) { harness.start(); }

  // Opens a tile of the profile at the page, as loaded by the engine; its id.
  std::string openLoaded(const char* url, std::int64_t profileId) {
    harness.run(harness.app().browserController().openTile(std::string(url), profileId));
    // The id is read back from the active tile, so this relies on the newly opened tile having
    // become the active one.
    const std::string tileId = *harness.app().tileManager().activeTileId();
    // Set before the navigation events, so the state is already in place if finishing the load
    // leads to a capture.
    harness.host.sessionStates[tileId] = std::string("state of ") + url;
    for (const char* state : {"start", "commit", "finish"})
      harness.host.sendNavigationEvent(tileId, url, state);
    harness.settle();
    return tileId;
  }

  // Past every debounce and capture delay, and every save written.
  void letSavesRun() {
    // Advancing the loop makes the delayed work due; settling afterwards lets what it started
    // finish. Reading the files before both steps could find them missing or old.
    harness.loop.advance(milliseconds(5000));
    harness.settle();
  }

  AppHarness harness;
};

TEST_F(PrivateProfileTest, NothingOfAPrivateTileReachesTheSessionHistoryOrTileStates) {
  const std::string kept = openLoaded(kKeptPage, 1);
  openLoaded(kPrivatePage, kPrivate);
  letSavesRun();

  const std::string session = fileText(sessionPath());
  EXPECT_NE(session.find(kKeptPage), std::string::npos) << "the kept tile is saved";
  EXPECT_EQ(session.find("hidden.example"), std::string::npos);
  const std::string history = fileText(historyPath());
  EXPECT_NE(history.find("kept.example"), std::string::npos);
  EXPECT_EQ(history.find("hidden.example"), std::string::npos);
  const auto tiles = harness.app().tileManager().tiles();
  for (const TilePtr& tile : tiles) {
    const bool stateWritten = std::filesystem::exists(tileStatePath(tile->stateKey));
    // The equality checks both directions: the kept tile must have a state file, and a tile with
    // any other id must not.
    EXPECT_EQ(stateWritten, tile->tileId == kept) << tile->url;
  }
  // Quitting writes everything pending: still nothing of the private tile.
  harness.run(harness.app().session().onExitRequested());
  EXPECT_EQ(fileText(sessionPath()).find("hidden.example"), std::string::npos);
}

TEST_F(PrivateProfileTest, AProfileMadePrivateTakesItsOpenTilesOutOfTheFiles) {
  const std::string kept = openLoaded(kKeptPage, 1);
  letSavesRun();
  // The path is worked out before the profile changes, so the later check looks at the very file
  // that was written here.
  const std::string stateFile = tileStatePath(harness.app().tileManager().findTile(kept)->stateKey);
  ASSERT_TRUE(std::filesystem::exists(stateFile));
  // These two preconditions stop the test if nothing was saved, since the absence checks at the
  // end would then prove nothing.
  ASSERT_NE(fileText(sessionPath()).find("kept.example"), std::string::npos);

  AppConfig config = harness.app().config();
  // Index 0 is the profile with id 1, the one the open tile belongs to. The edit is made on a copy
  // and takes effect only through applyConfig.
  config.profiles[0].isPrivate = true;
  harness.run(harness.app().applyConfig(config));
  letSavesRun();
  EXPECT_FALSE(std::filesystem::exists(stateFile));
  EXPECT_EQ(fileText(sessionPath()).find("kept.example"), std::string::npos);
}

TEST_F(PrivateProfileTest, APrivateTilesZoomAndPermissionAnswersAreNotKept) {
  const std::string kept = openLoaded(kKeptPage, 1);
  const std::string hidden = openLoaded(kPrivatePage, kPrivate);
  // Both tiles get the same zoom, so the profile is what sets the two cases apart.
  harness.app().pageTools().setZoom(kept, 1.5);
  harness.app().pageTools().setZoom(hidden, 1.5);
  for (const auto& [tileId, url] : std::vector<std::pair<std::string, const char*>>{
           {kept, kKeptPage}, {hidden, kPrivatePage}}) {
    harness.host.sendEvent("permissionRequest",
                           Value::map({{"tileId", tileId},
                                       {"requestId", std::int64_t{1}},
                                       {"url", url},
                                       {"permissions", ValueList{"geolocation"}}}));
    harness.settle();
    // The answer comes after settling, so the request has been handled by then. Both requests use
    // id 1 and are told apart by their tile.
    harness.app().sitePermissions().answer(tileId, PermissionAnswer::allow);
  }
  letSavesRun();
  harness.run(harness.app().pageTools().flush());
  harness.run(harness.app().sitePermissions().flush());

  const std::string zoom = fileText(SiteZoomStore::path());
  EXPECT_NE(zoom.find("kept.example"), std::string::npos);
  EXPECT_EQ(zoom.find("hidden.example"), std::string::npos);
  EXPECT_TRUE(harness.app().sitePermissions().allows(1, "https://kept.example", "geolocation"));
  // The private tile was also answered with allow, so a false here means the answer was not
  // remembered, not that it was refused.
  EXPECT_FALSE(
      harness.app().sitePermissions().allows(kPrivate, "https://hidden.example", "geolocation"));
  EXPECT_EQ(harness.app().sitePermissions().entries(kPrivate).size(), 0u);
}

TEST_F(PrivateProfileTest, APrivateDownloadIsListedWhileRunningButNeverInTheFile) {
  const std::string kept = openLoaded(kKeptPage, 1);
  const std::string hidden = openLoaded(kPrivatePage, kPrivate);
  int number = 0;
  for (const auto& [tileId, profile] :
       std::vector<std::pair<std::string, const char*>>{{kept, "1"}, {hidden, "3"}}) {
    // The counter is raised before use, so the ordinary download is "d1" and the private one "d2",
    // the id looked up below.
    const std::string id = "d" + std::to_string(++number);
    harness.host.sendEvent(
        "downloadEvent",
        Value::map({{"downloadId", id},
                    {"state", "started"},
                    {"tileId", tileId},
                    {"profileId", profile},
                    {"url", std::string("https://files.example/from-profile-") + profile + ".txt"},
                    {"suggestedName", std::string("from-profile-") + profile + ".txt"},
                    {"mimeType", "text/plain"},
                    {"totalBytes", std::int64_t{4}},
                    {"userGesture", true},
                    {"pageUrl", "https://files.example/"}}));
    harness.settle();
  }
  EXPECT_NE(harness.app().downloads().find("d2"), nullptr) << "listed while the program runs";
  letSavesRun();
  harness.run(harness.app().downloads().flush());
  const std::string list = fileText(downloadsPath());
  EXPECT_NE(list.find("from-profile-1"), std::string::npos);
  EXPECT_EQ(list.find("from-profile-3"), std::string::npos);
}

// The highest id is 7, so the next is 8, although only two profiles exist. The label "Private" is
// already taken by a profile that is not itself private, so the new one becomes "Private 2".
TEST(PrivateProfileMaker, ANewPrivateProfileTakesTheNextIdAndALabelOfItsOwn) {
  std::vector<ProfileConfig> profiles = {{1, "Personal", "#43A047"}, {7, "Private", "#000000"}};
  const ProfileConfig made = PrivateProfileMaker::nextPrivateProfile(profiles);
  EXPECT_EQ(made.id, 8);
  EXPECT_EQ(made.label, "Private 2");
  EXPECT_TRUE(made.isPrivate);
  EXPECT_EQ(made.toJson().dump(),
            R"({"id":8,"label":"Private 2","color":"#5E35B1","private":true})");
}

TEST_F(PrivateProfileTest, NewPrivateProfileIsSavedAndTheTileGoesOnInIt) {
  const std::string kept = openLoaded(kKeptPage, 1);
  harness.run(harness.app().privateProfiles().switchToNewPrivateProfile(kept));
  const TilePtr tile = harness.app().tileManager().findTile(kept);
  ASSERT_TRUE(tile);
  // Ids 1 and 3 are in use, so the new profile gets 4. The tile is found under its old id, so the
  // switch changes its profile and keeps its identity.
  EXPECT_EQ(tile->profileId, 4);
  EXPECT_TRUE(harness.app().config().isPrivateProfile(4));
  letSavesRun();
  // Parsed from the settings file rather than taken from the running app, which proves that the
  // new profile and its private flag were written out.
  const AppConfig saved = AppConfig::fromJson(Json::parse(readTextFile(resolveSettingsPath())));
  ASSERT_EQ(saved.profiles.size(), 3u);
  EXPECT_TRUE(saved.profiles.back().isPrivate);
  // A second --private finds it instead of making another.
  harness.run(harness.app().privateProfiles().openFromCommandLine({kPrivatePage}));
  // The count is checked only after this step too, so an extra profile made either by the command
  // line call or once restoring is done would show.
  harness.run(harness.app().commandLine().restoreDone());
  EXPECT_EQ(harness.app().config().profiles.size(), 3u);
}

}  // namespace
}  // namespace quill
