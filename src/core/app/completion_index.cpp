#include "core/app/completion_index.h"

#include <algorithm>
#include <cstring>

#include "base/utils/text.h"

namespace quill {
namespace {

std::string lowered(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? toLowerAscii(text) : toLowerUnicode(text);
}

bool visitedBy(const std::optional<std::vector<std::int64_t>>& visitors, std::int64_t profileId) {
  return !visitors || std::binary_search(visitors->begin(), visitors->end(), profileId);
}

// Slots left behind by changed entries are dropped once there are more of them than this and
// than live ones.
constexpr std::size_t kMinWasteBeforeCompaction = 4096;

}  // namespace

void CompletionIndex::rebuild(const std::vector<HistoryEntry>& sortedHistory) {
  slots_.clear();
  lowered_.clear();
  order_.clear();
  visitorLists_.clear();
  slots_.reserve(sortedHistory.size());
  order_.reserve(sortedHistory.size());
  for (const HistoryEntry& entry : sortedHistory) order_.push_back(addSlot(entry));
}

std::uint32_t CompletionIndex::addSlot(const HistoryEntry& entry) {
  Slot slot{entry.url, lowered_.size(), entry.count, entry.lastVisited,
            visitorListIndex(entry.profiles)};
  lowered_ += lowered(entry.url);
  lowered_.push_back('\0');
  slots_.push_back(std::move(slot));
  return static_cast<std::uint32_t>(slots_.size() - 1);
}

// Where the entry stands, or would stand, in the order: the order is total (URLs are unique),
// so this is the entry's own place when it is there.
std::size_t CompletionIndex::positionOf(const HistoryEntry& entry) const {
  const auto at = std::lower_bound(order_.begin(), order_.end(), entry,
                                   [this](std::uint32_t slotIndex, const HistoryEntry& key) {
                                     return comesFirstInCompletion(slots_[slotIndex], key);
                                   });
  return static_cast<std::size_t>(at - order_.begin());
}

void CompletionIndex::update(const std::optional<HistoryEntry>& before,
                             const std::optional<HistoryEntry>& after) {
  if (before) {
    const std::size_t at = positionOf(*before);
    if (at < order_.size() && slots_[order_[at]].url == before->url)
      order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  if (after) {
    const std::uint32_t slot = addSlot(*after);
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(positionOf(*after)), slot);
  }
  compactIfWasteful();
}

void CompletionIndex::compactIfWasteful() {
  const std::size_t waste = slots_.size() - order_.size();
  if (waste < kMinWasteBeforeCompaction || waste < order_.size()) return;
  std::vector<HistoryEntry> live;
  live.reserve(order_.size());
  for (std::uint32_t index : order_) {
    const Slot& slot = slots_[index];
    live.push_back({slot.url, slot.count, slot.lastVisited, visitorLists_[slot.visitors]});
  }
  rebuild(live);
}

std::uint32_t CompletionIndex::visitorListIndex(
    const std::optional<std::vector<std::int64_t>>& profiles) {
  // The last list found is the likeliest next one; profiles are few, so lists are too.
  for (std::size_t i = visitorLists_.size(); i-- > 0;) {
    if (visitorLists_[i] == profiles) return static_cast<std::uint32_t>(i);
  }
  visitorLists_.push_back(profiles);
  return static_cast<std::uint32_t>(visitorLists_.size() - 1);
}

std::vector<std::string> CompletionIndex::suggestions(std::string_view text, std::size_t limit,
                                                      std::optional<std::int64_t> profileId) const {
  std::vector<std::string> found;
  const std::string needle = lowered(trimWhitespace(text));
  if (needle.empty()) return found;
  for (std::size_t i = 0; i < order_.size() && found.size() < limit; ++i) {
    const Slot& slot = slots_[order_[i]];
    // strstr is the vectorised search in glibc; memmem is slower for short needles.
    if (!std::strstr(lowered_.data() + slot.loweredStart, needle.c_str())) continue;
    if (profileId && !visitedBy(visitorLists_[slot.visitors], *profileId)) continue;
    found.push_back(slot.url);
  }
  return found;
}

}  // namespace quill
