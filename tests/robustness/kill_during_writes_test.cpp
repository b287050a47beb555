/*
 * Starts a separate writer program a thousand times, ends it with SIGKILL and checks that the
 * session and history files still parse. The rounds share one temporary home, so each writer
 * starts on what the previous one left behind. A file may be missing during the rounds, but at the
 * end both must hold usable content.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "base/utils/json.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "main_loop_wait.h"
#include "temp_home.h"

namespace quill {
namespace {

// A file is either absent (never written yet) or one complete version.
void expectCompleteOrAbsent(const std::string& path, int kill) {
  if (!std::filesystem::exists(path)) return;
  const std::string text = testing::readTextFile(path);
  EXPECT_NO_THROW(parseJsonText(text))
      << path << " after kill " << kill << ": " << text.substr(0, 80);
}

class KillDuringWritesTest : public testing::TempHomeTest {};

TEST_F(KillDuringWritesTest, EveryFileIsTheOldOrTheNewVersionAfterAThousandKills) {
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> delayMs(1, 25);
  int killsDuringWrites = 0;
  for (int kill = 0; kill < 1000; ++kill) {
    gchar* argv[] = {const_cast<gchar*>(QUILL_WRITE_STORM_BINARY), nullptr};
    GPid pid = 0;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would collect the child itself, and waitpid below
    // could not read how it ended.
    ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                              &pid, nullptr));
    // The kill lands at a random moment of the writing.
    testing::iterateUntil([] { return false; }, std::chrono::milliseconds(delayMs(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
    // A writer that ended by itself is not counted, so the final check for 1000 also exposes one
    // that exits early.
    if (WIFSIGNALED(status)) ++killsDuringWrites;
    expectCompleteOrAbsent(sessionPath(), kill);
    expectCompleteOrAbsent(historyPath(), kill);
    // Stops at the first damaged file, before another writer can replace it.
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_EQ(killsDuringWrites, 1000);
  EXPECT_TRUE(parseSessionText(testing::readTextFile(sessionPath())).has_value());
  EXPECT_FALSE(parseHistoryText(testing::readTextFile(historyPath())).empty());
}

}  // namespace
}  // namespace quill
