#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// A filter list in the Adblock Plus syntax, translated into the engine's content-blocker rules.
struct ConvertedFilterList {
  // Each part is a JSON array of rules the engine compiles on its own. Every part ends with all
  // of the list's exceptions, since an exception only reaches the rules before it in its own part.
  std::vector<std::string> parts;
  std::size_t translated = 0;  // list lines that gave at least one rule
  std::size_t skipped = 0;     // lines with a rule the engine cannot express
};

// Rules per compiled part: the engine's compile time and memory grow faster than the list.
inline constexpr std::size_t kRulesPerFilterPart = 30000;

// Pure: the same text gives the same parts. Comments, headers and blank lines count as neither
// translated nor skipped.
ConvertedFilterList convertFilterList(std::string_view listText,
                                      std::size_t rulesPerPart = kRulesPerFilterPart);

}  // namespace quill
