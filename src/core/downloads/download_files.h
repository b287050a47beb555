#pragma once

#include <string>

namespace quill {

// Beside the file being downloaded, never under its final name.
inline constexpr const char* kPartialDownloadSuffix = ".part";

// The user's download folder (XDG), else ~/Downloads.
std::string downloadDirectory();

struct ReservedDownloadFile {
  // The name the file is meant to get when complete (it may still change if that name is
  // taken by then).
  std::string fileName;
  // Created empty and owned by this download until it completes or fails.
  std::string partialPath;
};

// Claims a name for a new download in `directory` (created when missing): the first of
// `name`, "name (1)", "name (2)" … of which neither the file nor its partial file exists, the
// partial file created exclusively so that two downloads can never pick the same one. Throws
// std::system_error when no file can be created.
ReservedDownloadFile reserveDownloadFile(const std::string& directory, const std::string& name);

// Moves the finished partial file to its name without ever replacing a file: when `name` has
// been taken meanwhile, the next free numbered name. Returns the name it got. Throws
// std::system_error (the partial file then stays where it is).
std::string completeDownloadFile(const std::string& directory, const std::string& partialPath,
                                 const std::string& name);

// Removes a partial file of ours; a file that is already gone is fine.
void removePartialDownloadFile(const std::string& partialPath);

}  // namespace quill
