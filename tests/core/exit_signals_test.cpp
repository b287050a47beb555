/*
 * Raises real signals in the test process and checks that the callback is reached from the main
 * loop, not from the signal handler. Dispositions belong to the whole process, so each test saves
 * them first and has them restored on leaving.
 */
#include "core/lifecycle/exit_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "main_loop_wait.h"

namespace quill {
namespace {

// Restores a signal's disposition after the test.
class SavedDisposition {
 public:
  // With a null new action, sigaction only reads the current disposition.
  explicit SavedDisposition(int signal) : signal_(signal) { ::sigaction(signal, nullptr, &saved_); }
  ~SavedDisposition() { ::sigaction(signal_, &saved_, nullptr); }
  SavedDisposition(const SavedDisposition&) = delete;
  SavedDisposition& operator=(const SavedDisposition&) = delete;

 private:
  int signal_;
  struct sigaction saved_ {};
};

TEST(ExitSignals, EachTerminationSignalAsksToQuitOnTheLoop) {
  // Declared before the ExitSignals object and so destroyed after it, which makes these restored
  // dispositions the final ones.
  const SavedDisposition term(SIGTERM), interrupt(SIGINT), hangUp(SIGHUP);
  std::vector<int> seen;
  const ExitSignals signals([&](int signal) { seen.push_back(signal); });
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    ASSERT_EQ(std::raise(signal), 0);
    EXPECT_TRUE(seen.empty() || seen.back() != signal) << "not inside the handler";
    ASSERT_TRUE(testing::iterateUntil([&] { return !seen.empty() && seen.back() == signal; }))
        << signal;
  }
  EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
}

TEST(ExitSignals, AHangUpIgnoredSinceTheLaunchStaysIgnored) {
  const SavedDisposition term(SIGTERM), interrupt(SIGINT), hangUp(SIGHUP);
  // Must precede the construction of ExitSignals, which has to find the signal already ignored.
  std::signal(SIGHUP, SIG_IGN);
  std::vector<int> seen;
  const ExitSignals signals([&](int signal) { seen.push_back(signal); });
  ASSERT_EQ(std::raise(SIGHUP), 0);
  // A later signal that is handled shows the ignored one had its chance to arrive.
  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_TRUE(testing::iterateUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, std::vector<int>{SIGTERM});
}

}  // namespace
}  // namespace quill
