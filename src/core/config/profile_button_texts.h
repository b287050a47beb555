#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/config/app_config.h"

namespace quill {

// What each profile's button in a tile bar says, in the order of the profiles: never the same
// text for two profiles, so a colour-blind user or two colours alike still tell them apart.
// With room, each label whole (cut at kMostLetters); else two letters: a label's first two, or
// the initials of its first two words. Where two would still look the same, they grow letter by
// letter, and two labels alike get their profile's number.
class ProfileButtonTexts {
 public:
  static constexpr std::size_t kMostLetters = 16;
  // The bar's width a button of `letters` letters takes, for deciding whether labels fit.
  static constexpr int kLetterWidth = 8;
  static constexpr int kButtonPadding = 18;

  static std::vector<std::string> of(const std::vector<ProfileConfig>& profiles, bool whole);
  // Whether the labels fit whole beside the address field in a bar this wide.
  static bool labelsFit(const std::vector<ProfileConfig>& profiles, int barWidth, int otherWidth);
};

}  // namespace quill
