#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/history_store.h"

namespace quill {

// Address-field completion over the history in completion order. Keeps lower-cased copies of
// the URLs so that a keystroke costs one plain substring scan, also over 100,000 entries.
class CompletionIndex {
 public:
  void rebuild(const std::vector<HistoryEntry>& sortedHistory);
  // The URLs of the first `limit` entries that contain the trimmed text in any letter case.
  std::vector<std::string> suggestions(std::string_view text, std::size_t limit = 8) const;

 private:
  std::vector<std::string> urls_;
  // All lower-cased URLs in one buffer, each ended by a NUL: one contiguous scan per keystroke.
  std::string lowered_;
  std::vector<std::size_t> starts_;
};

}  // namespace quill
