/*
 * Ties one glibmm exception handler to an object's lifetime: the constructor adds it and the
 * destructor disconnects it.
 */
#include "ui/app/signal_handler_failure_log.h"

#include <glibmm/exceptionhandler.h>

#include "base/async/guarded_callback.h"

namespace quill {

SignalHandlerFailureLog::SignalHandlerFailureLog()
    : connection_(
          Glib::add_exception_handler([] { logCallbackFailure("Handling a window event"); })) {}

SignalHandlerFailureLog::~SignalHandlerFailureLog() {
  connection_.disconnect();
}

}  // namespace quill
