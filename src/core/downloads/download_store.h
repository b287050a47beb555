#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "base/utils/json.h"
#include "core/downloads/download_record.h"

namespace quill {

// The downloads list, in a file of its own beside the history. Entries in progress are kept
// with their partial file, so that a run that ended in the middle can clean up after it.
std::string downloadsPath();

// At most this many entries are kept (the oldest ended ones go first).
inline constexpr std::size_t kMaxDownloadRecords = 200;

Json downloadsToJson(const std::vector<DownloadRecord>& records);
// Unknown keys and entries of an unknown state are skipped; a malformed file reads as empty.
std::vector<DownloadRecord> parseDownloadsText(const std::optional<std::string>& text);

// Never fails: a missing or unreadable file gives an empty list.
Task<std::vector<DownloadRecord>> loadDownloads(FileQueue& files);
Task<void> saveDownloads(FileQueue& files, const std::vector<DownloadRecord>& records);
Task<void> removeDownloadsFile(FileQueue& files);

const char* downloadStateName(DownloadState state);

}  // namespace quill
