/*
 * Writes a session file into a temporary home, runs the start-up reads and drives the app built
 * from their result through the harness until it is asked to exit. The session must be on disk
 * before harness.start(), which restores it, and it is read back only once the exit request has
 * finished.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app_harness.h"
#include "core/app/app_startup.h"
#include "core/config/session_store.h"
#include "core/config/settings_loader.h"
#include "temp_home.h"

namespace quill {
namespace {

class HeadlessAppTest : public testing::TempHomeTest {};

// The whole app side through the real start-up reads, on the real channel to the stand-in host.
TEST_F(HeadlessAppTest, StartsFromAFreshHomeRestoresTheSessionAndSavesItOnQuit) {
  testing::writeTextFile(
      sessionPath(),
      R"({"workspaces": [{"layout": "split-horizontal", "tiles": [{"url": "https://one.example/", "profileId": 2}, {"url": "https://two.example/"}]}]})");
  Task<StartupConfiguration> startup = loadStartupConfiguration();
  const StartupConfiguration loaded = startup.get();
  EXPECT_TRUE(std::filesystem::exists(resolveSettingsPath())) << "created on first start";
  EXPECT_EQ(loaded.config.profiles.size(), 2u);
  EXPECT_FALSE(loaded.appInfo.version.empty());

  testing::AppHarness harness(loaded.config, loaded.appInfo);
  harness.start();
  EXPECT_EQ(harness.host.webViews().size(), 2u);
  EXPECT_EQ(harness.tileUrls(),
            (std::vector<std::string>{"https://one.example/", "https://two.example/"}));
  harness.host.sendNavigationEvent(harness.tileIds()[0], "https://one.example/home", "commit");
  harness.settle();

  EXPECT_TRUE(harness.run(harness.app().session().onExitRequested()));
  const auto saved = harness.run(loadSession(harness.files));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->workspaces[0].layout, "split-horizontal");
  const std::vector<std::string> ids = harness.tileIds();
  // The second tile had no profileId in the file and is saved with 1; the first keeps its 2.
  EXPECT_EQ(saved->workspaces[0].tiles,
            (std::vector<SessionTile>{{"https://one.example/home", 2, ids[0]},
                                      {"https://two.example/", 1, ids[1]}}));
}

}  // namespace
}  // namespace quill
