#pragma once

#include <string>

namespace quill {

// The settings directory taken for this process alone, or why it cannot be: another instance
// holds it, or this user cannot write there (read-only, someone else's, a file in the way).
// A session started without write access would lose every change without a word, so both
// refuse the start. The lock lasts as long as the object.
class SettingsDirectoryLock {
 public:
  enum class Outcome { locked, alreadyRunning, cannotWrite };

  static SettingsDirectoryLock acquire(const std::string& directory);

  SettingsDirectoryLock(SettingsDirectoryLock&& other) noexcept;
  SettingsDirectoryLock& operator=(SettingsDirectoryLock&&) = delete;
  SettingsDirectoryLock(const SettingsDirectoryLock&) = delete;
  SettingsDirectoryLock& operator=(const SettingsDirectoryLock&) = delete;
  ~SettingsDirectoryLock();

  Outcome outcome() const { return outcome_; }
  const std::string& directory() const { return directory_; }
  // For cannotWrite: the system's words, with the owner or mode when those explain them, in
  // English.
  const std::string& reason() const { return reason_; }
  // The line for standard error and the start-up error window, in the user's language; empty
  // when locked.
  std::string message() const;
  // The same in English, for the log.
  std::string logMessage() const;

 private:
  SettingsDirectoryLock(std::string directory, Outcome outcome, std::string reason, int fd);
  std::string described(bool translated) const;

  std::string directory_;
  Outcome outcome_;
  std::string reason_;
  int fd_;
};

}  // namespace quill
