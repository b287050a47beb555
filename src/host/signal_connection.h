#pragma once

#include <glib-object.h>

#include "base/utils/gobject_ptr.h"

namespace quill {

// One signal handler, disconnected when this goes: whoever still holds the instance can no
// longer reach the handler's data. Holds a reference, so the instance outlives the handler.
class SignalConnection {
 public:
  SignalConnection(gpointer instance, gulong handlerId);
  ~SignalConnection();
  SignalConnection(SignalConnection&& other) noexcept;
  SignalConnection& operator=(SignalConnection&&) = delete;
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;

 private:
  GObjectPtr<GObject> instance_;
  gulong handlerId_ = 0;
};

}  // namespace quill
