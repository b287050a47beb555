#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quill {

// Where typed letters were found in a text.
struct FuzzyMatch {
  // True when each typed word is found as one run of letters, not scattered.
  bool whole = false;
  // Higher is better: runs, word starts and an early start count.
  int score = 0;
  // The byte ranges [begin, end) of the matched characters, in order, runs joined.
  std::vector<std::pair<std::size_t, std::size_t>> marks;
  bool operator==(const FuzzyMatch&) const = default;
};

// The longest text and query that are matched; a page's title or address past it is matched by
// its beginning (a page controls its title).
inline constexpr std::size_t kMaxMatchedTextBytes = 512;
inline constexpr std::size_t kMaxMatchedQueryBytes = 128;

// Whether every character of the query (spaces apart) appears in the text in order, caseless;
// nothing when not. An empty query matches everything with no marks.
std::optional<FuzzyMatch> fuzzyMatch(std::string_view query, std::string_view text);

}  // namespace quill
