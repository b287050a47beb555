#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/bookmarks/bookmark_collection.h"

namespace quill {

// Where the typed text occurs in a shown text, in bytes.
struct TextMark {
  std::size_t start = 0;
  std::size_t length = 0;
  bool operator==(const TextMark&) const = default;
};

struct CompletionRow {
  enum class Kind { bookmark, history, search };
  Kind kind = Kind::history;
  // What choosing the row opens.
  std::string url;
  // The page's title (for the search row: "Search for “TEXT”") and the line beside it (the
  // address; for the search row: the engine's name).
  std::string title;
  std::string detail;
  std::vector<TextMark> titleMarks = {};
  std::vector<TextMark> detailMarks = {};
  bool operator==(const CompletionRow&) const = default;
};

struct VisitedPage {
  std::string url;
  std::string title;
};

// The address field's suggestions: the profile's bookmarks that match by title, address or tag,
// then the history's pages not already offered as bookmarks, then a search for the text.
class CompletionRows {
 public:
  static constexpr std::size_t kMaxBookmarkRows = 4;
  static constexpr std::size_t kMaxShownTextBytes = 300;

  // `history` in completion order; at most `maxRows` bookmark and history rows before the search.
  static std::vector<CompletionRow> build(std::string_view typed,
                                          const std::vector<Bookmark>& bookmarks,
                                          const std::vector<VisitedPage>& history,
                                          std::string_view searchTemplate, std::size_t maxRows);
  // Each place the typed text occurs in the text, letter case aside, left to right.
  static std::vector<TextMark> marks(std::string_view text, std::string_view typed);
  // "Google" for "https://www.google.com/search?q=%s".
  static std::string engineName(std::string_view searchTemplate);
};

}  // namespace quill
