/*
 * Turns the list of downloads into JSON text and back, and keeps it in downloads.json in the
 * settings directory. Saving goes through downloadsToJson and formatJson to the file queue.
 * Loading reads through the same queue, checks that the text holds a JSON object and then parses
 * it entry by entry, so a bad entry costs itself and not the list. Text that fails the check is
 * handed to keepUnreadableFile and the list starts empty.
 */
#include "core/downloads/download_store.h"

#include <system_error>

#include "base/utils/debug_log.h"
#include "base/utils/files.h"
#include "core/config/settings_loader.h"
#include "core/config/stored_url_limit.h"
#include "core/config/unreadable_file.h"

namespace quill {
namespace {

// Inverse of downloadStateName for the states a file may hold. "asking" is left out, so such an
// entry is skipped like one of an unknown state. A new state that is saved has to be added here
// too, or its entries are lost on reading.
std::optional<DownloadState> stateNamed(const std::string& name) {
  for (DownloadState state : {DownloadState::inProgress, DownloadState::finished,
                              DownloadState::failed, DownloadState::cancelled}) {
    if (name == downloadStateName(state)) return state;
  }
  return std::nullopt;
}

std::string textOr(const Json& object, const char* key, std::string fallback = "") {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Any JSON number is accepted, fractions included, and converted by saturatedInteger; a missing
// key, a string or null gives the fallback.
std::int64_t integerOr(const Json& object, const char* key, std::int64_t fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? saturatedInteger(*it) : fallback;
}

}  // namespace

const char* downloadStateName(DownloadState state) {
  switch (state) {
    case DownloadState::asking:
      return "asking";
    case DownloadState::inProgress:
      return "inProgress";
    case DownloadState::finished:
      return "finished";
    case DownloadState::failed:
      return "failed";
    case DownloadState::cancelled:
      return "cancelled";
  }
  return "failed";
}

std::string downloadsPath() {
  return settingsDirectory() + "/downloads.json";
}

Json downloadsToJson(const std::vector<DownloadRecord>& records) {
  Json list = Json::array();
  for (const DownloadRecord& record : records) {
    // A question not yet answered has saved nothing.
    if (record.state == DownloadState::asking) continue;
    // tileId, bytesPerSecond and program are not written, so a record read back has their
    // defaults. A URL longer than kMaxStoredUrlLength is stored as "" rather than cut; the entry
    // itself stays.
    Json entry{{"id", record.id},
               {"url", record.url.size() <= kMaxStoredUrlLength ? record.url : ""},
               {"profileId", record.profileId},
               {"fileName", record.fileName},
               {"directory", record.directory},
               {"state", downloadStateName(record.state)},
               {"receivedBytes", record.receivedBytes},
               {"totalBytes", record.totalBytes},
               {"startedAt", record.startedAt},
               {"endedAt", record.endedAt}};
    if (!record.message.empty()) entry["message"] = record.message;
    // Until the engine has let go of it: a run that ends first removes it at the next start.
    if (!record.partialPath.empty()) entry["partialPath"] = record.partialPath;
    list.push_back(std::move(entry));
  }
  return Json{{"downloads", std::move(list)}};
}

std::vector<DownloadRecord> parseDownloadsText(const std::optional<std::string>& text) {
  std::vector<DownloadRecord> records;
  const JsonFileContent content = parseJsonObjectText(text);
  if (content.status != JsonFileContent::Status::object) return records;
  auto list = content.object.find("downloads");
  if (list == content.object.end() || !list->is_array()) return records;
  for (const Json& element : *list) {
    if (!element.is_object()) continue;
    const std::optional<DownloadState> state = stateNamed(textOr(element, "state"));
    DownloadRecord record;
    record.id = textOr(element, "id");
    record.fileName = textOr(element, "fileName");
    record.directory = textOr(element, "directory");
    // A missing state reads as "", which names no state. Without a name and a directory, path()
    // would not lead to a file.
    if (!state || record.id.empty() || record.fileName.empty() || record.directory.empty())
      continue;
    // An entry saved as inProgress comes back as inProgress with its partialPath, though the run
    // that wrote it is over: settling it is left to the caller.
    record.state = *state;
    record.url = textOr(element, "url");
    record.profileId = integerOr(element, "profileId", 1);
    record.receivedBytes = integerOr(element, "receivedBytes", 0);
    record.totalBytes = integerOr(element, "totalBytes", -1);
    record.startedAt = integerOr(element, "startedAt", 0);
    record.endedAt = integerOr(element, "endedAt", 0);
    record.message = textOr(element, "message");
    record.partialPath = textOr(element, "partialPath");
    records.push_back(std::move(record));
    // Counts accepted entries, not skipped ones: with 10 bad entries among the first 210, reading
    // stops after the 210th with 200 records.
    if (records.size() == kMaxDownloadRecords) break;
  }
  return records;
}

Task<std::vector<DownloadRecord>> loadDownloads(FileQueue& files) {
  const std::string path = downloadsPath();
  std::optional<std::string> text;
  std::string problem;
  try {
    text = co_await files.read(path);
  } catch (const std::system_error& error) {
    problem = error.what();
  }
  // The read error is carried here in `problem` because C++ does not allow co_await inside a catch
  // block. Text that was read but holds no JSON object takes the same path.
  if (problem.empty()) problem = jsonObjectProblem(text);
  if (!problem.empty()) {
    co_await keepUnreadableFile(files, "[Downloads]", path, problem);
    co_return std::vector<DownloadRecord>{};
  }
  co_return parseDownloadsText(text);
}

Task<void> saveDownloads(FileQueue& files, const std::vector<DownloadRecord>& records) {
  // The text is complete before the write is awaited, so changes to `records` made during the
  // write do not reach this file.
  std::string text = formatJson(downloadsToJson(records));
  co_await files.write(downloadsPath(), std::move(text));
}

Task<void> removeDownloadsFile(FileQueue& files) {
  co_await files.remove(downloadsPath());
}

}  // namespace quill
