/*
 * Hands each log line to one sink shared by the whole process, which starts as standard output,
 * can be replaced at run time and, when set empty, drops every line.
 */
#include "core/utils/debug_log.h"

#include <cstdio>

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

void debugLog(std::string_view line) {
  if (const auto& sink = currentSink()) sink(line);
}

void setDebugLogSink(DebugLogSink sink) { currentSink() = std::move(sink); }

}  // namespace quill
