#include "core/app/completion_index.h"

#include <algorithm>
#include <cstring>

#include "core/utils/text.h"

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

}  // namespace

void CompletionIndex::rebuild(const std::vector<HistoryEntry>& sortedHistory) {
  urls_.clear();
  lowered_.clear();
  starts_.clear();
  visitorsOf_.clear();
  visitorLists_.clear();
  visitorsOf_.reserve(sortedHistory.size());
  urls_.reserve(sortedHistory.size());
  starts_.reserve(sortedHistory.size());
  for (const HistoryEntry& entry : sortedHistory) {
    urls_.push_back(entry.url);
    starts_.push_back(lowered_.size());
    lowered_ += lowered(entry.url);
    lowered_.push_back('\0');
    visitorsOf_.push_back(visitorListIndex(entry.profiles));
  }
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
  for (std::size_t i = 0; i < starts_.size() && found.size() < limit; ++i) {
    // strstr is the vectorised search in glibc; memmem is slower for short needles.
    if (!std::strstr(lowered_.data() + starts_[i], needle.c_str())) continue;
    if (profileId && !visitedBy(visitorLists_[visitorsOf_[i]], *profileId)) continue;
    found.push_back(urls_[i]);
  }
  return found;
}

}  // namespace quill
