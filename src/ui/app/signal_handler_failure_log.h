#pragma once

#include <sigc++/connection.h>

namespace quill {

// gtkmm stops an exception that a signal handler, idle or timeout of the screens or the host
// lets out at the C boundary and hands it to glibmm's handlers; without one it becomes a bare
// critical warning. While this lives, it is logged as "Handling a window event failed: <reason>"
// like every other failure, and the window goes on.
class SignalHandlerFailureLog {
 public:
  SignalHandlerFailureLog();
  ~SignalHandlerFailureLog();
  SignalHandlerFailureLog(const SignalHandlerFailureLog&) = delete;
  SignalHandlerFailureLog& operator=(const SignalHandlerFailureLog&) = delete;

 private:
  sigc::connection connection_;
};

}  // namespace quill
