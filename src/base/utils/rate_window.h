#pragma once

#include <cstddef>
#include <cstdint>

namespace quill {

// Admits at most a number of events in each window of time. The first refusal of a window is
// told apart, so a flood can be logged once instead of once per event.
class RateWindow {
 public:
  enum class Verdict { admitted, firstRefusal, refused };

  RateWindow(std::size_t limit, std::int64_t windowUs) : limit_(limit), windowUs_(windowUs) {}
  Verdict admit(std::int64_t nowUs);

 private:
  std::size_t limit_;
  std::int64_t windowUs_;
  std::int64_t windowStartUs_ = 0;
  std::size_t count_ = 0;
  bool started_ = false;
};

}  // namespace quill
