#pragma once

#include <cstdint>
#include <string>

#include "base/async/event_loop.h"

namespace quill {

// A load the app asked for that WebKit has not started yet. Should the page stop answering
// meanwhile, the load goes on in a new process. Only a recent request counts: one that never
// started (a same-page jump, a refused navigation, "Stay on page") must not come back later,
// unasked, when the page hangs for a reason of its own.
class AwaitedLoad {
 public:
  // Longer than the page's hang takes to be noticed (the probe's deadline and interval).
  static constexpr Milliseconds kRelevance{10000};

  void expect(std::string url, std::int64_t nowUs);
  void clear() { url_.clear(); }
  // The address still awaited at `nowUs`, "" when none.
  std::string pending(std::int64_t nowUs) const;

 private:
  std::string url_;
  std::int64_t askedAtUs_ = 0;
};

}  // namespace quill
