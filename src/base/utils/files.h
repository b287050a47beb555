#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

namespace quill {

// No file of ours comes near this; a larger one would take seconds to parse at every start.
inline constexpr std::size_t kMaxReadableFileSize = 64 * 1024 * 1024;

// A file that is refused before it is read: too large, or not a regular file (a FIFO or a
// device would block the read or never end).
class RefusedFileError : public std::system_error {
 public:
  using std::system_error::system_error;
};

// The whole file, or nothing when it does not exist (or is a directory). Throws
// RefusedFileError for a file larger than `maxSize` or not a regular file, and
// std::system_error when it exists but cannot be read.
std::optional<std::string> readFileIfExists(const std::string& path,
                                            std::size_t maxSize = kMaxReadableFileSize);

bool fileExists(const std::string& path);

// Creates the directory and its missing ancestors, new ones readable by the owner only.
// Throws std::system_error on failure.
void createPrivateDirectories(const std::string& path);

// Replaces the file's content atomically: a temporary file in the same directory is written,
// flushed to disk and renamed over the target, so a crash never leaves a half-written file.
// A symbolic link is written through to its target; a target that is a device or a FIFO is
// written into, never replaced. New files are created 0600; an existing
// file keeps its mode. Throws std::system_error on failure and leaves the old file intact.
void writeFileAtomically(const std::string& path, const std::string& contents);

// Deletes the temporary files writeFileAtomically() leaves beside `path` when the process is
// killed mid-write. Only for a moment when no write of that file can be under way.
void removeLeftoverTemporaryFiles(const std::string& path);

// What the path names once its symbolic links are followed: the path itself when it is no
// link. A dangling link gives the path it points to.
std::string resolveSymlinks(const std::string& path);

// Parent directory of a path as written ("." for a bare file name).
std::string parentDirectory(const std::string& path);

}  // namespace quill
