#include "base/utils/rate_window.h"

namespace quill {

RateWindow::Verdict RateWindow::admit(std::int64_t nowUs) {
  if (!started_ || nowUs - windowStartUs_ >= windowUs_ || nowUs < windowStartUs_) {
    started_ = true;
    windowStartUs_ = nowUs;
    count_ = 0;
  }
  ++count_;
  if (count_ <= limit_) return Verdict::admitted;
  return count_ == limit_ + 1 ? Verdict::firstRefusal : Verdict::refused;
}

}  // namespace quill
