#pragma once

#include <string>

#include "base/async/task.h"

namespace quill {

// Lets a running task go on by itself. Its failure is not dropped: it is logged as
// "<whatItDoes> failed: <reason>", e.g. "Saving the session failed: No space left on device".
// `whatItDoes` names the work as a user would read it ("Saving the session").
void runWithoutWaiting(Task<void> task, std::string whatItDoes);

template <typename T>
void runWithoutWaiting(Task<T> task, std::string whatItDoes) {
  auto discardingResult = [](Task<T> running) -> Task<void> { (void)co_await running; };
  runWithoutWaiting(discardingResult(std::move(task)), std::move(whatItDoes));
}

// The text logged for a failure that reached `whatItDoes` (the current exception).
std::string describeCurrentFailure(const std::string& whatItDoes);

}  // namespace quill
