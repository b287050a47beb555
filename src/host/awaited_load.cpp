/*
 * Remembers the last address asked for and reports it until it is too old.
 */
#include "host/awaited_load.h"

#include <chrono>
#include <utility>

namespace quill {

void AwaitedLoad::expect(std::string url, std::int64_t nowUs) {
  url_ = std::move(url);
  askedAtUs_ = nowUs;
}

std::string AwaitedLoad::pending(std::int64_t nowUs) const {
  // The limit is 10,000 ms, or 10,000,000 us; at exactly that age the address still counts.
  if (nowUs - askedAtUs_ > std::chrono::microseconds(kRelevance).count()) return {};
  return url_;
}

}  // namespace quill
