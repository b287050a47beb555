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
// A visit changes one entry: it moves in the order without the copies being rebuilt.
class CompletionIndex {
 public:
  void rebuild(const std::vector<HistoryEntry>& sortedHistory);
  // An entry came (`before` empty), changed, or went (`after` empty).
  void update(const std::optional<HistoryEntry>& before, const std::optional<HistoryEntry>& after);
  // The URLs of the first `limit` entries that contain the trimmed text in any letter case;
  // with a profile, only entries that profile visited.
  std::vector<std::string> suggestions(std::string_view text, std::size_t limit = 8,
                                       std::optional<std::int64_t> profileId = {}) const;
  std::size_t size() const { return order_.size(); }

 private:
  // One entry's copy; slots are appended, and a changed entry gets a new one.
  struct Slot {
    std::string url;
    std::size_t loweredStart = 0;
    std::int64_t count = 0;
    std::int64_t lastVisited = 0;
    std::uint32_t visitors = 0;
  };
  std::uint32_t addSlot(const HistoryEntry& entry);
  std::size_t positionOf(const HistoryEntry& entry) const;
  std::uint32_t visitorListIndex(const std::optional<std::vector<std::int64_t>>& profiles);
  void compactIfWasteful();

  std::vector<Slot> slots_;
  // All lower-cased URLs in one buffer, each ended by a NUL, laid out in completion order when
  // rebuilt: the scan per keystroke reads it front to back.
  std::string lowered_;
  // The live slots in completion order.
  std::vector<std::uint32_t> order_;
  // Each entry's visitors as an index into the few distinct profile lists a history holds.
  std::vector<std::optional<std::vector<std::int64_t>>> visitorLists_;
};

}  // namespace quill
