/*
 * Works out why a file's content cannot be used and moves such a file aside. jsonObjectProblem()
 * gives the reason, empty when nothing would be lost by saving over the file. keepUnreadableFile()
 * takes a reason for its log line, moves the file through the queue and reports the outcome.
 */
#include "core/config/unreadable_file.h"

#include <exception>

#include "base/utils/debug_log.h"

namespace quill {
namespace {

constexpr const char* kUnreadableSuffix = ".unreadable";

}  // namespace

std::string unreadableCopyPath(const std::string& path) {
  return path + kUnreadableSuffix;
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
  // Reached when the status holds none of the listed values.
  return content.problem;
}

std::string jsonObjectProblem(const std::optional<std::string>& text) {
  return jsonObjectProblem(parseJsonObjectText(text));
}

// The strings are taken by value so that they live in the coroutine's frame across the wait;
// references could dangle by then. `files` must outlive the task.
Task<void> keepUnreadableFile(FileQueue& files, std::string label, std::string path,
                              std::string problem) {
  const std::string start = label + " " + path + " cannot be read (" + problem + ")";
  MovedAside moved;
  try {
    moved = co_await files.moveAside(path, kUnreadableSuffix);
  } catch (const std::exception& error) {
    debugLog(start + "; keeping it aside failed (" + error.what() +
             "), so it is not saved over until it can be");
    co_return;
  }
  switch (moved.outcome) {
    case MovedAside::Outcome::moved:
    case MovedAside::Outcome::replacedEarlierCopy:
      debugLog(start + "; it is kept as " + moved.copy +
               (moved.outcome == MovedAside::Outcome::replacedEarlierCopy
                    ? ", in place of the copy of an earlier one"
                    : ""));
      break;
    case MovedAside::Outcome::notARegularFile:
      debugLog(start + "; it is no regular file, so it is left as it is");
      break;
    // There was no file left to move, so there is nothing to report.
    case MovedAside::Outcome::missing:
      break;
  }
}

}  // namespace quill
