#pragma once

#include <functional>
#include <string>

namespace quill {

// Hands links and local files to the desktop's default application for them, logging a
// refusal.
class ExternalLinks {
 public:
  // `openUrlExternally` answers false when it could not; unset, nothing opens.
  explicit ExternalLinks(std::function<bool(const std::string& url)> openUrlExternally)
      : openUrlExternally_(std::move(openUrlExternally)) {}

  void openLink(const std::string& url);
  // `what` names the file in the log line of a refusal ("settings file").
  void openFile(const std::string& path, const std::string& what);

 private:
  bool open(const std::string& url) const;

  std::function<bool(const std::string&)> openUrlExternally_;
};

}  // namespace quill
