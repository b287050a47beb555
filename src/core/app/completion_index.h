#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
  // The URLs of the first `limit` entries that contain the trimmed text in any letter case;
  // with a profile, only entries that profile visited.
  std::vector<std::string> suggestions(std::string_view text, std::size_t limit = 8,
                                       std::optional<std::int64_t> profileId = {}) const;

 private:
  std::uint32_t visitorListIndex(const std::optional<std::vector<std::int64_t>>& profiles);

  std::vector<std::string> urls_;
  // All lower-cased URLs in one buffer, each ended by a NUL: one contiguous scan per keystroke.
  std::string lowered_;
  std::vector<std::size_t> starts_;
  // Each entry's visitors as an index into the few distinct profile lists a history holds.
  std::vector<std::uint32_t> visitorsOf_;
  std::vector<std::optional<std::vector<std::int64_t>>> visitorLists_;
};

}  // namespace quill
