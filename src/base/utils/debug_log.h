#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quill {

using DebugLogSink = std::function<void(std::string_view line)>;

// The process-wide diagnostic log: one text line per call. Writes to standard output until
// replaced (start-up silences it when logging is switched off). Lines often carry text a web
// page chose, so each is made safe first (see `logSafeLine`).
void debugLog(std::string_view line);
// The line with control characters replaced by spaces (a page's text cannot forge lines or
// drive the terminal) and cut to `kMaxLogLineBytes` on a character boundary, marked "…".
std::string logSafeLine(std::string_view line);
inline constexpr std::size_t kMaxLogLineBytes = 4096;
void setDebugLogSink(DebugLogSink sink);
// The sink that writes to standard output.
DebugLogSink standardOutputLogSink();

}  // namespace quill
