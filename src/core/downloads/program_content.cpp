/*
 * Decides from a file's first bytes whether opening it would run something. fileRuns() reads at
 * most kHeadBytes and passes what it got to runs(), which looks for known signatures and then for
 * a desktop entry's group line.
 */
#include "core/downloads/program_content.h"

#include <fstream>

#include "base/utils/debug_log.h"

namespace quill {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A desktop entry may begin with blank and comment lines before its group.
bool isDesktopEntry(std::string_view head) {
  if (head.starts_with(kUtf8Mark)) head.remove_prefix(kUtf8Mark.size());
  while (!head.empty()) {
    const std::size_t end = head.find('\n');
    std::string_view line = head.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("[Desktop Entry]") || line.starts_with("[KDE Desktop Entry]")) return true;
    if (!line.empty() && !line.starts_with('#')) return false;
    // The last line has no newline to step over. Without this return, npos + 1 would wrap to 0,
    // nothing would be removed and the loop would not end.
    if (end == std::string_view::npos) return false;
    head.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

// The literal is split because a hex escape takes in all hex digits that follow: "\x7FELF" would
// read the E as part of the number.
bool ProgramContent::runs(std::string_view head) {
  return head.starts_with(
             "\x7F"
             "ELF") ||
         head.starts_with("#!") || head.starts_with("MZ") || isDesktopEntry(head);
}

bool ProgramContent::fileRuns(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string head(kHeadBytes, '\0');
  if (file) file.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than the buffer also sets the fail bit, but together with eof; a failed open or
  // a read error comes without eof.
  if (!file && !file.eof()) {
    debugLog("[Downloads] Could not read the start of " + path + "; treated as a program");
    return true;
  }
  // Drops the unread filler: a 10-byte file leaves 10 characters, an empty one leaves none and
  // does not count as a program.
  head.resize(static_cast<std::size_t>(file.gcount()));
  return runs(head);
}

}  // namespace quill
