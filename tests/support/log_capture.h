#pragma once

#include <string>
#include <vector>

#include "base/utils/debug_log.h"

namespace quill::testing {

// Collects the debug log for the lifetime of the object.
class LogCapture {
 public:
  LogCapture() {
    setDebugLogSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  ~LogCapture() { setDebugLogSink(standardOutputLogSink()); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace quill::testing
