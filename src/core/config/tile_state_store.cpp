/*
 * Stores the state text of tiles, one file per key, under the settings directory. Load, save and
 * remove check the key before building a path from it, then go through the FileQueue;
 * storedStateKeys() lists the directory directly. A state file that exists but cannot be used is
 * handed to keepUnreadableFile() and reads as absent.
 */
#include "core/config/tile_state_store.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/utils/debug_log.h"
#include "base/utils/files.h"
#include "core/config/settings_loader.h"
#include "core/config/unreadable_file.h"

namespace quill {
namespace {

constexpr std::size_t kMaxStateKeyLength = 80;
constexpr const char* kStateSuffix = ".state";

}  // namespace

bool isValidStateKey(const std::string& key) {
  if (key.empty() || key.size() > kMaxStateKeyLength) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

std::string tileStateDirectory() {
  return settingsDirectory() + "/tile-states";
}

std::string tileStatePath(const std::string& key) {
  // The key is not checked here; the functions below test isValidStateKey() first.
  return tileStateDirectory() + "/" + key + kStateSuffix;
}

Task<std::optional<std::string>> loadTileState(FileQueue& files, std::string key) {
  if (!isValidStateKey(key)) co_return std::nullopt;
  const std::string path = tileStatePath(key);
  std::optional<std::string> text;
  std::string problem;
  // The handler just records the problem, since co_await is not allowed inside a catch block.
  // Unreadable and oversized files then share the steps below.
  try {
    text = co_await files.read(path);
  } catch (const std::system_error& error) {
    problem = error.what();
  }
  if (problem.empty() && text && text->size() > kMaxTileStateBytes)
    problem = "over " + std::to_string(kMaxTileStateBytes) + " bytes";
  // A missing file leaves here too, with no text and no log line.
  if (problem.empty()) co_return text;
  debugLog("[Session] The saved state of a tile cannot be read (" + problem +
           "); its address is loaded instead");
  co_await keepUnreadableFile(files, "[Session]", path, problem);
  co_return std::nullopt;
}

Task<void> saveTileState(FileQueue& files, std::string key, std::string state) {
  if (!isValidStateKey(key)) co_return;
  co_await files.write(tileStatePath(key), std::move(state));
}

Task<void> removeTileState(FileQueue& files, std::string key) {
  if (!isValidStateKey(key)) co_return;
  co_await files.remove(tileStatePath(key));
}

std::vector<std::string> storedStateKeys() {
  std::vector<std::string> keys;
  std::error_code error;
  const std::string suffix = kStateSuffix;
  // With the error code, a directory that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(tileStateDirectory(), error)) {
    const std::string name = entry.path().filename().string();
    // "ab.state" gives "ab". A bare ".state" holds no key, and "ab.state.unreadable" has another
    // ending, so both are passed over.
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
    std::string key = name.substr(0, name.size() - suffix.size());
    if (isValidStateKey(key)) keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace quill
