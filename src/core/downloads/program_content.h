#pragma once

#include <string>
#include <string_view>

namespace quill {

// What a file's first bytes say about it, whatever its name or the server's type claim: a
// program (ELF, a script with a `#!` line, a Windows executable) or a desktop entry runs when
// opened; anything else is only shown by the application that opens it.
class ProgramContent {
 public:
  // As many bytes as the checks read.
  static constexpr std::size_t kHeadBytes = 256;

  static bool runs(std::string_view head);
  // Reads the file's head; a file that cannot be read is taken as one that may run.
  static bool fileRuns(const std::string& path);
};

}  // namespace quill
