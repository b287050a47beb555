#pragma once

#include <string>

#include "core/downloads/download_manager.h"

namespace quill {

// "1.2 MB of 3.4 MB · 512.0 kB/s", "Finished · 3.4 MB", "Failed · Connection terminated".
std::string downloadStatusText(const DownloadRecord& record);

struct DownloadQuestionText {
  std::string title;
  std::string detail;
};

// What the tile asks, naming the file and the site it comes from.
DownloadQuestionText downloadQuestionText(const DownloadQuestionState& question);

}  // namespace quill
