/*
 * Drives WelcomeStart against an AppHarness with two profiles and checks the tiles that result.
 * Typed text is turned into an address, opened through the browser controller in the chosen
 * profile, then read back from the tile manager.
 */
#include "core/app/welcome_start.h"

#include <gtest/gtest.h>

#include "app_harness.h"

namespace quill {
namespace {

AppConfig twoProfiles() {
  AppConfig config;
  // Ids 1 and 2 are the valid choices, so choosing 7 later falls back to 1, the first in this
  // list.
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}};
  config.search.url = "https://search.example/?q=%s";
  return config;
}

std::vector<std::int64_t> profilesOf(testing::AppHarness& harness) {
  std::vector<std::int64_t> profiles;
  for (const TilePtr& tile : harness.app().tileManager().tiles())
    profiles.push_back(tile->profileId);
  return profiles;
}

TEST(WelcomeStartTest, OpensWhatIsTypedAsTheAddressFieldReadsItInTheProfileChosen) {
  testing::AppHarness harness(twoProfiles());
  harness.start();
  WelcomeStart start(harness.app().config(), harness.app().browserController());
  EXPECT_EQ(start.chosenProfile(), 1) << "the first profile until another is chosen";
  harness.run(start.open("  example.org "));
  start.chooseProfile(2);
  harness.run(start.open("two words"));
  harness.settle();
  // A new tile comes first.
  EXPECT_EQ(harness.tileUrls(), (std::vector<std::string>{"https://search.example/?q=two+words",
                                                          "https://example.org"}));
  EXPECT_EQ(profilesOf(harness), (std::vector<std::int64_t>{2, 1}));
  EXPECT_EQ(start.urlFor("   "), std::nullopt) << "blank text opens a blank tile";
  // A profile removed from the settings meanwhile is no choice.
  start.chooseProfile(7);
  EXPECT_EQ(start.chosenProfile(), 1);
}

}  // namespace
}  // namespace quill
