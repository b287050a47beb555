/*
 * Gives a download its place on disk and later its final name. reserveDownloadFile() creates an
 * empty partial file for the first free name; when the transfer ends, completeDownloadFile()
 * renames it or removePartialDownloadFile() deletes it. No lock is held between these calls, so
 * the rename itself has to notice a name taken in the meantime. The helpers leave the cause of a
 * failure in errno, which the public functions read to choose between trying the next number and
 * throwing.
 */
#include "core/downloads/download_files.h"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/downloads/download_file_name.h"

namespace quill {
namespace {

// Beyond this many numbered names something else is wrong (or a page is flooding the folder).
constexpr int kMaxNumberedNames = 10000;

std::system_error systemError(const std::string& what) {
  return std::system_error(errno, std::generic_category(), what);
}

// lstat() does not follow links, so a dangling symbolic link also counts as a taken name.
bool pathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// rename() without replacing the target; link() and unlink() where the file system cannot.
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these errors lead to the fallback. EEXIST has to reach completeDownloadFile() unchanged,
  // because it makes the loop there try the next number.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // link() fails with EEXIST when the target exists, so this way replaces nothing either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

std::string downloadDirectory() {
  if (const char* directory = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
      directory && *directory)
    return directory;
  // HOME as it is now: GLib keeps the value it first saw.
  const char* home = g_getenv("HOME");
  return std::string(home && *home ? home : g_get_home_dir()) + "/Downloads";
}

ReservedDownloadFile reserveDownloadFile(const std::string& directory, const std::string& name) {
  if (!pathExists(directory)) {
    if (g_mkdir_with_parents(directory.c_str(), 0755) != 0)
      throw systemError("Cannot create " + directory);
  }
  for (int number = 0; number < kMaxNumberedNames; ++number) {
    const std::string candidate = numberedFileName(name, number);
    const std::string finalPath = directory + "/" + candidate;
    if (pathExists(finalPath)) continue;
    const std::string partialPath = finalPath + kPartialDownloadSuffix;
    const int fd =
        ::open(partialPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      ::close(fd);
      // The empty file alone holds the claim; the descriptor is not needed, since the path is what
      // gets handed on.
      return {candidate, partialPath};
    }
    if (errno != EEXIST) throw systemError("Cannot create " + partialPath);
  }
  throw std::system_error(std::make_error_code(std::errc::file_exists), "No free name for " + name);
}

std::string completeDownloadFile(const std::string& directory, const std::string& partialPath,
                                 const std::string& name) {
  for (int number = 0; number < kMaxNumberedNames; ++number) {
    // If "a.txt" was taken since the reservation, number 0 fails with EEXIST and number 1 tries "a
    // (1).txt".
    const std::string candidate = numberedFileName(name, number);
    if (renameWithoutReplacing(partialPath, directory + "/" + candidate)) return candidate;
    if (errno != EEXIST) throw systemError("Cannot rename " + partialPath);
  }
  throw std::system_error(std::make_error_code(std::errc::file_exists), "No free name for " + name);
}

void removePartialDownloadFile(const std::string& partialPath) {
  if (partialPath.empty()) return;
  if (::unlink(partialPath.c_str()) != 0 && errno != ENOENT)
    throw systemError("Cannot remove " + partialPath);
}

}  // namespace quill
