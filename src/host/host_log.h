#pragma once

#include <functional>
#include <string_view>

namespace quill {

// The host's diagnostics: printf-style lines on standard error (or a sink that replaces it),
// written only while enabled, with URL passwords masked and control characters removed.
// The app side sets the flag from its application information at start.
class HostLog {
 public:
  using Sink = std::function<void(std::string_view line)>;

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }
  void setSink(Sink sink) { sink_ = std::move(sink); }
  void write(const char* format, ...) const __attribute__((format(printf, 2, 3)));

 private:
  bool enabled_ = true;
  Sink sink_;
};

}  // namespace quill
