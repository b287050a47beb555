/*
 * Reads, replaces and cleans up files with POSIX calls, reporting failures as exceptions that
 * carry errno. Reading opens the file first and then checks its type and size on the descriptor.
 * Writing follows links to the real target, fills a temporary file beside it and renames that over
 * the target; devices and FIFOs are written into directly. The writer and the leftover cleanup
 * share one naming scheme, so they must change together.
 */
#include "base/utils/files.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quill {
namespace {

[[noreturn]] void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void writeAll(int fd, const std::string& contents, const std::string& path) {
  const char* data = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    // write() may accept only part: if it takes 4096 of 10000 bytes, the loop goes on with the
    // remaining 5904. EINTR means nothing was written, so the same call is repeated.
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      throwErrno("cannot write " + path);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

// A link to /dev/null put there on purpose: written into, never replaced by a regular file.
// Non-blocking, so that a FIFO without a reader fails instead of hanging.
void writeIntoSpecialFile(const std::string& target, const std::string& contents,
                          const std::string& path) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throwErrno("cannot write " + path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  writeAll(fd, contents, path);
}

RefusedFileError tooLarge(const std::string& path, std::size_t maxSize) {
  return RefusedFileError(EFBIG, std::generic_category(),
                          path + " is larger than " + std::to_string(maxSize) + " bytes");
}

}  // namespace

std::string resolveSymlinks(const std::string& start) {
  std::filesystem::path path = start;
  std::error_code error;
  // The limit of 40 hops ends a cycle of links.
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, error); ++hops) {
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    // A relative target counts from the link's own directory: /a/link pointing to b/c gives
    // /a/b/c.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path.string();
}

std::optional<std::string> readFileIfExists(const std::string& path, std::size_t maxSize) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throwErrno("cannot open " + path);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asks about the open descriptor, so the file checked is the file read even if the path is
  // replaced meanwhile.
  if (::fstat(fd, &info) != 0) throwErrno("cannot read " + path);
  if (S_ISDIR(info.st_mode)) return std::nullopt;
  if (!S_ISREG(info.st_mode))
    throw RefusedFileError(EINVAL, std::generic_category(), path + " is not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > maxSize) throw tooLarge(path, maxSize);
  std::string contents;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      throwErrno("cannot read " + path);
    }
    if (count == 0) break;
    // The file may grow after the size was checked.
    if (contents.size() + static_cast<std::size_t>(count) > maxSize) throw tooLarge(path, maxSize);
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  return contents;
}

bool fileExists(const std::string& path) {
  struct stat info {};
  // stat() follows links, so a dangling link counts as missing, while a device or FIFO counts as
  // existing.
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void createPrivateDirectories(const std::string& path) {
  // A directory that already exists is a success and keeps its mode.
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) throwErrno("cannot create " + path);
}

std::string parentDirectory(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

namespace {

constexpr std::string_view kTemporarySuffix = ".XXXXXX";

std::string temporaryPrefix(const std::filesystem::path& target) {
  return "." + target.filename().string();
}

}  // namespace

void removeLeftoverTemporaryFiles(const std::string& path) {
  const std::filesystem::path target = resolveSymlinks(path);
  const std::string prefix = temporaryPrefix(target);
  std::error_code error;
  // With the error code given, a directory that cannot be opened yields an empty loop instead of
  // an exception.
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
    // For settings.json the prefix is ".settings.json", 14 characters, so only names of 21
    // characters such as .settings.json.Ab12Cd match.
    const std::string name = entry.path().filename().string();
    // Exactly what mkstemp makes of the pattern: the prefix, a dot and six characters.
    if (name.size() != prefix.size() + kTemporarySuffix.size() || name.rfind(prefix + ".", 0) != 0)
      continue;
    // is_regular_file() follows links, so links need their own test.
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
    std::filesystem::remove(entry.path(), error);
  }
}

void writeFileAtomically(const std::string& path, const std::string& contents) {
  const std::filesystem::path target = resolveSymlinks(path);
  const std::string targetText = target.string();
  struct stat current {};
  // A missing target or a directory goes on to the temporary file; for a directory the final
  // rename fails.
  if (::stat(targetText.c_str(), &current) == 0 && !S_ISREG(current.st_mode) &&
      !S_ISDIR(current.st_mode)) {
    writeIntoSpecialFile(targetText, contents, path);
    return;
  }
  std::string temporary =
      (target.parent_path() / (temporaryPrefix(target) + std::string(kTemporarySuffix))).string();
  // mkstemp replaces the six X characters in place, so `temporary` then holds the real name. The
  // file lies in the target's directory because rename cannot cross filesystems.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throwErrno("cannot create a temporary file for " + path);

  try {
    struct stat existing {};
    const mode_t mode =
        ::stat(targetText.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0600;
    if (::fchmod(fd, mode) != 0) throwErrno("cannot set the mode of " + path);
    writeAll(fd, contents, path);
    // Flushed before the rename, so that after a crash the name does not point to content that
    // never reached the disk.
    if (::fsync(fd) != 0) throwErrno("cannot flush " + path);
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  // A delayed write error may surface only at close, so the old file is not replaced until close
  // succeeds.
  if (::close(fd) != 0) {
    ::unlink(temporary.c_str());
    throwErrno("cannot close " + path);
  }
  if (::rename(temporary.c_str(), targetText.c_str()) != 0) {
    // unlink() may change errno, so the rename's error is kept for the exception.
    const int renameError = errno;
    ::unlink(temporary.c_str());
    errno = renameError;
    throwErrno("cannot replace " + path);
  }
}

}  // namespace quill
