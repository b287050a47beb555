#include "core/config/unreadable_file.h"

#include <exception>

#include "core/utils/debug_log.h"

namespace quill {

std::string unreadableCopyPath(const std::string& path) {
  return path + ".unreadable";
}

std::string jsonObjectProblem(const JsonFileContent& content) {
  switch (content.status) {
    case JsonFileContent::Status::missing:
    case JsonFileContent::Status::blank:
    case JsonFileContent::Status::object:
      return "";
    case JsonFileContent::Status::notAnObject:
      return "it holds no JSON object";
    case JsonFileContent::Status::invalid:
    case JsonFileContent::Status::unreadable:
      return content.problem;
  }
  return content.problem;
}

std::string jsonObjectProblem(const std::optional<std::string>& text) {
  return jsonObjectProblem(parseJsonObjectText(text));
}

Task<void> keepUnreadableFile(FileQueue& files, std::string label, std::string path,
                              std::string problem) {
  const std::string copy = unreadableCopyPath(path);
  std::string failure;
  bool replaced = false;
  try {
    replaced = co_await files.moveAside(path, copy);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  const std::string start = label + " " + path + " cannot be read (" + problem + ")";
  if (!failure.empty()) {
    debugLog(start + "; keeping it aside failed (" + failure + "), so the next save replaces it");
  } else {
    debugLog(start + "; it is kept as " + copy +
             (replaced ? ", in place of the copy of an earlier one" : ""));
  }
}

}  // namespace quill
