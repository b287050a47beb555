#pragma once

#include <functional>
#include <string_view>

namespace quill {

using DebugLogSink = std::function<void(std::string_view line)>;

// The process-wide diagnostic log: one text line per call. Writes to standard output until
// replaced (start-up silences it when logging is switched off).
void debugLog(std::string_view line);
void setDebugLogSink(DebugLogSink sink);
// The sink that writes to standard output.
DebugLogSink standardOutputLogSink();

}  // namespace quill
