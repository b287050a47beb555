#include "core/app/exit_deadline.h"

#include <string>
#include <utility>

#include "base/utils/debug_log.h"

namespace quill {

void ExitDeadline::exitRequested() {
  if (waiting_) {
    quitWithoutWaiting("asked again");
    return;
  }
  waiting_ = true;
  timer_ = loop_.startTimer(kPatience, [this] {
    timer_.reset();
    quitWithoutWaiting("the saves took longer than 30 s");
  });
}

void ExitDeadline::quitWithoutWaiting(const char* why) {
  if (!waiting_ || !quitNow_) return;
  timer_.reset();
  debugLog(std::string("Exit: ") + why + "; quitting without waiting for the saves");
  // Once: what the saves still do afterwards must not quit a second time.
  std::exchange(quitNow_, nullptr)();
}

}  // namespace quill
