/*
 * Formats a printf-style line of any length, cleans it, and hands it to the sink or, without one,
 * to standard error with a newline.
 */
#include "host/host_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/utils/debug_log.h"
#include "base/utils/url_utils.h"

namespace quill {

void HostLog::write(const char* format, ...) const {
  if (!enabled_) return;
  va_list arguments;
  va_start(arguments, format);
  va_list measuring;
  va_copy(measuring, arguments);
  // Measuring uses up a va_list, so it works on a copy and `arguments` is still fresh for the real
  // formatting.
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  std::string line(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, arguments);
  va_end(arguments);
  // Lines carry URLs and text that pages chose: no passwords, no control characters.
  const std::string safe = logSafeLine(redactUrlPasswordsInText(line));
  if (sink_) {
    sink_(safe);
    return;
  }
  std::fwrite(safe.data(), 1, safe.size(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace quill
