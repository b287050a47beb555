#pragma once

#include <functional>

#include "base/channel/value.h"

namespace quill {

// Sends one of the host's events to the app (nothing while no channel is set).
using EventSender = std::function<void(const char* method, Value arguments)>;

}  // namespace quill
