#pragma once

#include <optional>
#include <string>

#include "base/async/task.h"

namespace quill {

// The desktop's file choosers (the portal's where there is one) and the window's message for a
// file that could not be written; a stand-in answers in tests.
class PageFileDialogs {
 public:
  virtual ~PageFileDialogs() = default;
  // The path to save to, starting in `folder` with `suggestedName`; nothing when cancelled.
  virtual Task<std::optional<std::string>> chooseSaveFile(std::string folder,
                                                          std::string suggestedName) = 0;
  // A local file to open; nothing when cancelled.
  virtual Task<std::optional<std::string>> chooseFileToOpen() = 0;
  virtual void showFailure(std::string title, std::string detail) = 0;
};

}  // namespace quill
