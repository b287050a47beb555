#include "host/host_log.h"

#include <cstdarg>
#include <cstdio>

namespace quill {

void HostLog::write(const char* format, ...) const {
  if (!enabled_) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

}  // namespace quill
