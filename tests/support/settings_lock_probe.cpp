// Takes the settings directory given as the only argument and prints the outcome and the
// message, so that a test can try it as a user without the test's privileges.
#include <cstdio>

#include "core/config/settings_directory_lock.h"

int main(int argc, char** argv) {
  using quill::SettingsDirectoryLock;
  if (argc != 2) return 2;
  const SettingsDirectoryLock lock = SettingsDirectoryLock::acquire(argv[1]);
  const char* outcome = lock.outcome() == SettingsDirectoryLock::Outcome::locked ? "locked"
                        : lock.outcome() == SettingsDirectoryLock::Outcome::alreadyRunning
                            ? "alreadyRunning"
                            : "cannotWrite";
  std::printf("%s\n%s", outcome, lock.message().c_str());
  return 0;
}
