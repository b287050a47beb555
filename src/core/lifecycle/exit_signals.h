#pragma once

#include <glib.h>

#include <functional>
#include <vector>

namespace quill {

// SIGTERM, SIGINT and SIGHUP ask the program to quit as closing its window does: a desktop
// logout may hang up the terminal, and what is open must still be saved. A signal ignored since
// the launch (started under nohup) stays ignored. The handlers last as long as the object.
class ExitSignals {
 public:
  // Runs on the main loop, never inside the signal handler; gets the signal's number.
  explicit ExitSignals(std::function<void(int signal)> exitRequested);
  ~ExitSignals();
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

 private:
  struct Watch {
    ExitSignals* owner;
    int signal;
  };

  std::function<void(int)> exitRequested_;
  std::vector<Watch> watches_;
  std::vector<guint> sources_;
};

}  // namespace quill
