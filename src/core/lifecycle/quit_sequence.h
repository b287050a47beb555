#pragma once

#include <functional>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "core/app/exit_deadline.h"

namespace quill {

// Quitting: the saves and the window's size first, then the app lets go of its views, then the
// program ends. A failed save still ends it, and the deadline ends it without the saves when
// they hang or the user asks again.
class QuitSequence {
 public:
  struct Steps {
    // Starts the saves a quit waits for.
    std::function<Task<bool>()> saveForExit;
    // After the saves: nothing of the app may touch a view any more.
    std::function<void()> dispose;
    std::function<void()> quit;
  };

  QuitSequence(EventLoop& loop, Steps steps);

  // The first request to quit, with the window's size being saved.
  void exitRequested(Task<void> windowStateSaved);
  // Each request after the first.
  void askedAgain() { deadline_.exitRequested(); }

 private:
  Task<void> waitThenQuit(Task<bool> saves, Task<void> windowStateSaved);
  void quitNow();

  Steps steps_;
  bool quit_ = false;
  ExitDeadline deadline_;
};

}  // namespace quill
