#pragma once

#include <optional>
#include <string>

#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "core/config/settings_loader.h"

namespace quill {

// Where a file the program could not use is kept: beside it, "<name>.unreadable".
std::string unreadableCopyPath(const std::string& path);

// Why the text cannot be read as a JSON object; empty when it can, or when there is nothing to
// lose (no file, or only white space).
std::string jsonObjectProblem(const JsonFileContent& content);
std::string jsonObjectProblem(const std::optional<std::string>& text);

// Moves a regular file that could not be read or parsed (through its links) out of the way of
// the next save, so that the save never overwrites it: only the newest such copy is kept, and
// the log says when it replaced an older one. Anything else (a link to /dev/null) is left
// alone. Never throws: a copy that cannot be made is logged, and the file is not saved over
// until it can be.
// `label` starts the log line ("[Session]").
Task<void> keepUnreadableFile(FileQueue& files, std::string label, std::string path,
                              std::string problem);

}  // namespace quill
