/*
 * Claims the settings directory for one running program and checks that files can be created
 * there. acquire() creates the directory, locks a file in it without waiting, then tries a probe
 * file; the first step that fails decides the outcome and its reason. On success the object owns
 * the open descriptor, and the lock lasts until it is destroyed. Reasons are stored in English and
 * translated only when message() asks.
 */
#include "core/config/settings_directory_lock.h"

#include <fcntl.h>
#include <glib/gi18n.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/utils/files.h"
#include "base/utils/text_with.h"
#include "core/notifications/save_failure_reason.h"

namespace quill {
namespace {

// What makes the directory unusable, in plain words: for a refused write, what makes it so.
std::string reasonFor(int error, const std::string& directory) {
  if (error == ENOTDIR) return N_("a file stands where a folder should be");
  if (error != EACCES && error != EPERM) return plainErrnoReason(error);
  // A refusal has several possible causes, so the folder's owner and mode are looked at; if
  // neither explains it, the plain errno text is used.
  struct stat status {};
  if (::stat(directory.c_str(), &status) == 0) {
    if (status.st_uid != ::geteuid()) return N_("the folder belongs to another user");
    if (!(status.st_mode & S_IWUSR)) return N_("the folder is read-only");
  }
  return plainErrnoReason(error);
}

// A file made and removed: the lock file may exist and open in a directory where nothing new
// can be written, and every save writes a new file beside its target.
int writeProbeError(const std::string& directory) {
  std::string probe = directory + "/.write-probe-XXXXXX";
  // mkstemp() replaces the X's in place, so `probe` afterwards holds the real name that unlink()
  // needs.
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return errno;
  ::close(fd);
  return ::unlink(probe.c_str()) == 0 ? 0 : errno;
}

}  // namespace

SettingsDirectoryLock SettingsDirectoryLock::acquire(const std::string& directory) {
  try {
    createPrivateDirectories(directory);
  } catch (const std::system_error& error) {
    return {directory, Outcome::cannotWrite, reasonFor(error.code().value(), directory), -1};
  }
  // O_CLOEXEC matters for the lock: a started program that inherited the descriptor would keep the
  // lock held after this process ends.
  const int fd = ::open((directory + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return {directory, Outcome::cannotWrite, reasonFor(errno, directory), -1};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, as close() may change errno.
    const int error = errno;
    ::close(fd);
    // With LOCK_NB this error means another open descriptor holds the lock; other errors say
    // nothing about a second program.
    if (error == EWOULDBLOCK) return {directory, Outcome::alreadyRunning, {}, -1};
    return {directory, Outcome::cannotWrite, reasonFor(error, directory), -1};
  }
  if (const int error = writeProbeError(directory)) {
    ::close(fd);
    return {directory, Outcome::cannotWrite, reasonFor(error, directory), -1};
  }
  return {directory, Outcome::locked, {}, fd};
}

SettingsDirectoryLock::SettingsDirectoryLock(std::string directory, Outcome outcome,
                                             std::string reason, int fd)
    : directory_(std::move(directory)), outcome_(outcome), reason_(std::move(reason)), fd_(fd) {}

// The source is left with -1, so its destructor does not close the descriptor and release the lock
// that has moved here.
SettingsDirectoryLock::SettingsDirectoryLock(SettingsDirectoryLock&& other) noexcept
    : directory_(std::move(other.directory_)),
      outcome_(other.outcome_),
      reason_(std::move(other.reason_)),
      fd_(std::exchange(other.fd_, -1)) {}

SettingsDirectoryLock::~SettingsDirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string SettingsDirectoryLock::message() const {
  return described(true);
}

std::string SettingsDirectoryLock::logMessage() const {
  return described(false);
}

std::string SettingsDirectoryLock::described(bool translated) const {
  // Applied to the sentence and the reason separately, as both are kept as untranslated message
  // ids marked with N_().
  const auto text = [translated](const char* english) -> const char* {
    return translated ? _(english) : english;
  };
  switch (outcome_) {
    case Outcome::locked:
      return {};
    case Outcome::alreadyRunning:
      return textWith(text(N_("Quill Browser is already running with the settings in %s.")),
                      directory_);
    case Outcome::cannotWrite:
      return textWith(text(N_("Quill Browser cannot write its settings in %s: %s. It did not "
                              "start, since none of its changes could be saved.")),
                      directory_, text(reason_.c_str()));
  }
  return {};
}

}  // namespace quill
