/*
 * Parses decimal text into a profile number, giving nothing for text that does not fit.
 */
#include "base/channel/profile_id.h"

#include <charconv>

namespace quill {

std::optional<ProfileId> ProfileId::fromText(std::string_view text) {
  if (text.empty() || (text.front() != '-' && (text.front() < '0' || text.front() > '9')))
    return std::nullopt;
  std::int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, number);
  // Parsing stops at the first character that is no digit, so "12x" fails on the end check, while
  // a number beyond 64 bits fails on the error. "-5" gives -5.
  if (error != std::errc() || last != end) return std::nullopt;
  return ProfileId(number);
}

}  // namespace quill
