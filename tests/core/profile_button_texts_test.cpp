#include "core/config/profile_button_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill {
namespace {

std::vector<ProfileConfig> labelled(const std::vector<std::string>& labels) {
  std::vector<ProfileConfig> profiles;
  std::int64_t id = 1;
  for (const std::string& label : labels) profiles.push_back({id++, label, "#43A047"});
  return profiles;
}

TEST(ProfileButtonTextsTest, NoTwoProfilesGetTheSameButtonTable) {
  struct Case {
    std::vector<std::string> labels;
    std::vector<std::string> twoLetters;
    std::vector<std::string> whole;
  } cases[] = {
      {{"Personal", "Work"}, {"Pe", "Wo"}, {"Personal", "Work"}},
      // The same first letter no longer gives the same button.
      {{"Personal", "Private"}, {"Pe", "Pr"}, {"Personal", "Private"}},
      // Two letters alike grow until they differ.
      {{"Project A", "project b", "Projects"},
       {"PA", "PB", "Pr"},
       {"Project A", "project b", "Projects"}},
      {{"Shop", "Shopping", "Bank"}, {"Shop", "Shopp", "Ba"}, {"Shop", "Shopping", "Bank"}},
      // Labels alike in any case get their profile's number.
      {{"Work", " work ", "Home"}, {"Wo 1", "Wo 2", "Ho"}, {"Work 1", "work 2", "Home"}},
      {{"", "  "}, {"? 1", "? 2"}, {"? 1", "? 2"}},
      // Letters of any script count whole; a long label is cut.
      {{"élan", "ßig", "日本語"}, {"Él", "SSi", "日本"}, {"élan", "ßig", "日本語"}},
      {{"A label much longer than a button", "B"}, {"AL", "B"}, {"A label much lo\u2026", "B"}},
  };
  for (const Case& c : cases) {
    const std::vector<ProfileConfig> profiles = labelled(c.labels);
    EXPECT_EQ(ProfileButtonTexts::of(profiles, false), c.twoLetters) << c.labels.front();
    EXPECT_EQ(ProfileButtonTexts::of(profiles, true), c.whole) << c.labels.front();
  }
}

TEST(ProfileButtonTextsTest, LabelsFitWholeOnlyBesideRoomForTheRest) {
  const std::vector<ProfileConfig> profiles = labelled({"Personal", "Work"});
  // 8 + 4 letters and two paddings beside 400 px of other controls.
  const int needed =
      400 + 2 * ProfileButtonTexts::kButtonPadding + 12 * ProfileButtonTexts::kLetterWidth;
  EXPECT_TRUE(ProfileButtonTexts::labelsFit(profiles, needed, 400));
  EXPECT_FALSE(ProfileButtonTexts::labelsFit(profiles, needed - 1, 400));
}

}  // namespace
}  // namespace quill
