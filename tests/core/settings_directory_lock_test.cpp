#include "core/config/settings_directory_lock.h"

#include <glib.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "temp_home.h"

namespace quill {
namespace {

using Outcome = SettingsDirectoryLock::Outcome;

// Permissions mean nothing to root: the checks run in a helper process under this user id.
constexpr uid_t kUnprivilegedId = 65534;

bool runningAsRoot() {
  return ::geteuid() == 0;
}

struct ProbeResult {
  std::string outcome;
  std::string message;
};

// The outcome in a process of the user the test stands for: without root's rights.
std::optional<ProbeResult> acquireAsUser(const std::string& directory) {
  gchar* argv[] = {const_cast<gchar*>(QUILL_SETTINGS_LOCK_PROBE),
                   const_cast<gchar*>(directory.c_str()), nullptr};
  auto dropPrivileges = [](gpointer) {
    if (::geteuid() != 0) return;
    // Only async-signal-safe calls between fork and exec; a failure shows in the outcome.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
        ::setuid(kUnprivilegedId) != 0)
      ::_exit(3);
  };
  gchar* output = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const gboolean ran = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, dropPrivileges,
                                    nullptr, &output, nullptr, &status, &error);
  if (!ran) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return std::nullopt;
  }
  const std::string text = output;
  g_free(output);
  if (!g_spawn_check_wait_status(status, nullptr)) {
    ADD_FAILURE() << "the probe failed with status " << status;
    return std::nullopt;
  }
  const auto newline = text.find('\n');
  return ProbeResult{text.substr(0, newline), text.substr(newline + 1)};
}

// Made by the user the probe runs as.
void giveToUser(const std::string& path) {
  if (runningAsRoot()) {
    ASSERT_EQ(::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  }
}

class SettingsDirectoryLockTest : public testing::TempHomeTest {
 protected:
  SettingsDirectoryLockTest() : base(tempHome.home() + "/cases") {
    // The probe's user must reach the cases.
    for (const std::string& path : {parentDirectory(tempHome.home()), tempHome.home()}) {
      std::filesystem::permissions(path, std::filesystem::perms(0755));
    }
    std::filesystem::create_directory(base);
    giveToUser(base);
  }

  // Without root's rights, a read-only directory could not be emptied.
  ~SettingsDirectoryLockTest() override {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base, ignored))
      if (entry.is_directory(ignored)) ::chmod(entry.path().c_str(), 0700);
  }

  static std::string parentDirectory(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
  }

  // A directory of the user's, optionally with its lock file, then given the mode.
  std::string usersDirectory(const std::string& name, bool withLockFile, mode_t mode) {
    const std::string directory = base + "/" + name;
    std::filesystem::create_directory(directory);
    giveToUser(directory);
    if (withLockFile) {
      testing::writeTextFile(directory + "/.lock", "");
      giveToUser(directory + "/.lock");
      ::chmod((directory + "/.lock").c_str(), 0600);
    }
    ::chmod(directory.c_str(), mode);
    return directory;
  }

  const std::string base;
};

TEST_F(SettingsDirectoryLockTest, ADirectoryTheUserCannotWriteIsToldApartFromAnotherInstance) {
  testing::writeTextFile(base + "/file-in-the-way", "");
  testing::writeTextFile(base + "/file-as-parent", "");
  giveToUser(base + "/file-in-the-way");
  giveToUser(base + "/file-as-parent");
  struct Case {
    std::string label;
    std::string directory;
    std::string outcome;
    std::string reason;  // empty: locked
  } cases[] = {
      {"new", base + "/new/quill", "locked", ""},
      {"writable with its lock file", usersDirectory("kept", true, 0700), "locked", ""},
      {"read-only with its lock file", usersDirectory("read-only", true, 0500), "cannotWrite",
       "the folder is read-only"},
      {"read-only without one", usersDirectory("read-only-new", false, 0500), "cannotWrite",
       "the folder is read-only"},
      {"a file in its place", base + "/file-in-the-way", "cannotWrite",
       "a file stands where a folder should be"},
      {"a file in its parent's place", base + "/file-as-parent/quill", "cannotWrite",
       "a file stands where a folder should be"},
  };
  for (const Case& c : cases) {
    const std::optional<ProbeResult> result = acquireAsUser(c.directory);
    ASSERT_TRUE(result) << c.label;
    EXPECT_EQ(result->outcome, c.outcome) << c.label << ": " << result->message;
    if (c.reason.empty()) {
      EXPECT_EQ(result->message, "") << c.label;
      EXPECT_TRUE(std::filesystem::exists(c.directory + "/.lock")) << c.label;
    } else {
      EXPECT_EQ(result->message, "Quill Browser cannot write its settings in " + c.directory +
                                     ": " + c.reason +
                                     ". It did not start, since none of its changes could be "
                                     "saved.")
          << c.label;
    }
  }
  // Nothing is left behind by the check that the directory takes new files.
  for (const auto& entry : std::filesystem::directory_iterator(base + "/kept"))
    EXPECT_EQ(entry.path().filename(), ".lock");
}

// The lock file opens (it is the user's) but nothing new can be made beside it.
TEST_F(SettingsDirectoryLockTest, SomeoneElsesDirectoryIsRefusedEvenWithTheUsersLockFile) {
  if (!runningAsRoot()) GTEST_SKIP() << "making a directory someone else owns needs root";
  const std::string directory = base + "/someone-elses";
  std::filesystem::create_directory(directory);
  ::chmod(directory.c_str(), 0755);
  testing::writeTextFile(directory + "/.lock", "");
  giveToUser(directory + "/.lock");
  const std::optional<ProbeResult> result = acquireAsUser(directory);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, "cannotWrite");
  EXPECT_NE(result->message.find(directory + ": the folder belongs to another user."),
            std::string::npos)
      << result->message;
}

TEST_F(SettingsDirectoryLockTest, AnotherInstanceHoldsTheLockUntilItEnds) {
  const std::string directory = base + "/shared";
  std::optional<SettingsDirectoryLock> first(SettingsDirectoryLock::acquire(directory));
  ASSERT_EQ(first->outcome(), Outcome::locked) << first->message();
  const SettingsDirectoryLock second = SettingsDirectoryLock::acquire(directory);
  EXPECT_EQ(second.outcome(), Outcome::alreadyRunning);
  EXPECT_EQ(second.message(),
            "Quill Browser is already running with the settings in " + directory + ".");
  first.reset();
  EXPECT_EQ(SettingsDirectoryLock::acquire(directory).outcome(), Outcome::locked);
}

}  // namespace
}  // namespace quill
