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

}  // namespace

void CompletionIndex::rebuild(const std::vector<HistoryEntry>& sortedHistory) {
  urls_.clear();
  lowered_.clear();
  starts_.clear();
  urls_.reserve(sortedHistory.size());
  starts_.reserve(sortedHistory.size());
  for (const HistoryEntry& entry : sortedHistory) {
    urls_.push_back(entry.url);
    starts_.push_back(lowered_.size());
    lowered_ += lowered(entry.url);
    lowered_.push_back('\0');
  }
}

std::vector<std::string> CompletionIndex::suggestions(std::string_view text,
                                                      std::size_t limit) const {
  std::vector<std::string> found;
  const std::string needle = lowered(trimWhitespace(text));
  if (needle.empty()) return found;
  for (std::size_t i = 0; i < starts_.size() && found.size() < limit; ++i) {
    // strstr is the vectorised search in glibc; memmem is slower for short needles.
    if (std::strstr(lowered_.data() + starts_[i], needle.c_str())) found.push_back(urls_[i]);
  }
  return found;
}

}  // namespace quill
