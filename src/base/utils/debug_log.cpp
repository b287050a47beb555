/*
 * Passes diagnostic lines to one replaceable sink shared by the whole process. A line is cleaned
 * and shortened before the sink sees it, and an empty sink turns logging off.
 */
#include "base/utils/debug_log.h"

#include <cstdio>

#include "base/utils/text.h"

namespace quill {
namespace {

DebugLogSink& currentSink() {
  static DebugLogSink sink = standardOutputLogSink();
  return sink;
}

}  // namespace

DebugLogSink standardOutputLogSink() {
  return [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
}

std::string logSafeLine(std::string_view line) {
  std::string safe = truncatedUtf8(line, kMaxLogLineBytes);
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up stay, so multi-byte UTF-8 characters survive.
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return safe;
}

void debugLog(std::string_view line) {
  const auto& sink = currentSink();
  if (sink) sink(logSafeLine(line));
}

void setDebugLogSink(DebugLogSink sink) {
  currentSink() = std::move(sink);
}

}  // namespace quill
