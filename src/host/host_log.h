#pragma once

namespace quill {

// The host's diagnostics: printf-style lines on standard error, written only while enabled.
// The app side sets the flag from its application information at start.
class HostLog {
 public:
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }
  void write(const char* format, ...) const __attribute__((format(printf, 2, 3)));

 private:
  bool enabled_ = true;
};

}  // namespace quill
