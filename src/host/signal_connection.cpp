/*
 * Keeps a signal handler connected for as long as a C++ object lives, holding a reference to the
 * instance meanwhile.
 */
#include "host/signal_connection.h"

#include <utility>

namespace quill {

SignalConnection::SignalConnection(gpointer instance, gulong handlerId)
    : instance_(G_OBJECT(g_object_ref(instance))), handlerId_(handlerId) {}

// The id left at 0 keeps the moved-from object from disconnecting.
SignalConnection::SignalConnection(SignalConnection&& other) noexcept
    : instance_(std::move(other.instance_)), handlerId_(std::exchange(other.handlerId_, 0)) {}

SignalConnection::~SignalConnection() {
  // An instance disposed meanwhile has dropped its handlers already.
  if (instance_ && handlerId_ && g_signal_handler_is_connected(instance_.get(), handlerId_))
    g_signal_handler_disconnect(instance_.get(), handlerId_);
}

}  // namespace quill
