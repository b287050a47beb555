#include "core/lifecycle/quit_sequence.h"

#include <exception>
#include <string>
#include <utility>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"

namespace quill {

QuitSequence::QuitSequence(EventLoop& loop, Steps steps)
    : steps_(std::move(steps)), deadline_(loop, [this] { quitNow(); }) {}

void QuitSequence::quitNow() {
  quit_ = true;
  steps_.quit();
}

void QuitSequence::exitRequested(Task<void> windowStateSaved) {
  deadline_.exitRequested();
  Task<bool> saves = steps_.saveForExit();
  // Runs on by itself and always ends in quitting: it catches what it awaits.
  runWithoutWaiting(waitThenQuit(std::move(saves), std::move(windowStateSaved)), "Quitting");
}

Task<void> QuitSequence::waitThenQuit(Task<bool> saves, Task<void> windowStateSaved) {
  try {
    co_await saves;
  } catch (const std::exception& error) {
    // What could not be saved is lost either way; the window must still close.
    debugLog(std::string("Exit: saving before quitting failed: ") + error.what());
  }
  try {
    co_await windowStateSaved;
  } catch (const std::exception& error) {
    debugLog(std::string("Exit: the window's size could not be saved: ") + error.what());
  }
  // The deadline quit meanwhile: the program is ending without them.
  if (quit_) co_return;
  deadline_.finished();
  steps_.dispose();
  quitNow();
}

}  // namespace quill
