#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/async/task.h"
#include "base/utils/file_queue.h"

namespace quill {

// Each tile's back/forward list and scroll positions, as the host gives them (opaque text), in
// a file of its own beside the session file: a scroll in one tile rewrites a few kilobytes of
// that tile alone, closing a tile deletes one file, and a damaged file costs one tile its list.
// The session names each tile's file by its state key.

// The host bounds a state well below this; a larger file is not read.
inline constexpr std::size_t kMaxTileStateBytes = 1024 * 1024;

// A key names a file in the states directory: letters, digits, '-' and '_' only, so that a
// hand-edited session can never reach another path.
bool isValidStateKey(const std::string& key);
std::string tileStateDirectory();
std::string tileStatePath(const std::string& key);
// The state, or nothing when the file is missing, unreadable, too large or the key is invalid
// (one log line for a file that exists but cannot be used).
Task<std::optional<std::string>> loadTileState(FileQueue& files, std::string key);
Task<void> saveTileState(FileQueue& files, std::string key, std::string state);
Task<void> removeTileState(FileQueue& files, std::string key);
// The keys of the state files on disk.
std::vector<std::string> storedStateKeys();

}  // namespace quill
