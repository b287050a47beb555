#include "base/async/guarded_callback.h"

#include <cstdio>
#include <string>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"

namespace quill {

void logCallbackFailure(std::string_view whatItDoes) noexcept {
  try {
    debugLog(describeCurrentFailure(std::string(whatItDoes)));
  } catch (...) {
    // Out of memory while saying so: a fixed line is all that is left.
    std::fputs("A callback failed, and its failure could not be logged\n", stderr);
  }
}

}  // namespace quill
