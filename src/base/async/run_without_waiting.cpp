#include "base/async/run_without_waiting.h"

#include <exception>
#include <utility>

#include "base/utils/debug_log.h"

namespace quill {
namespace {

Task<void> awaitAndLogFailure(Task<void> task, std::string whatItDoes) {
  try {
    co_await task;
  } catch (...) {
    debugLog(describeCurrentFailure(whatItDoes));
  }
}

}  // namespace

std::string describeCurrentFailure(const std::string& whatItDoes) {
  try {
    throw;
  } catch (const std::exception& error) {
    return whatItDoes + " failed: " + error.what();
  } catch (...) {
    return whatItDoes + " failed for an unknown reason";
  }
}

void runWithoutWaiting(Task<void> task, std::string whatItDoes) {
  // The watcher frees itself when the task ends; letting it go out of scope here is the point.
  const Task<void> watcher = awaitAndLogFailure(std::move(task), std::move(whatItDoes));
}

}  // namespace quill
