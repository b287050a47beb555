#include "base/utils/rate_window.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

using Verdict = RateWindow::Verdict;

TEST(RateWindow, AdmitsTheLimitPerWindowAndTellsTheFirstRefusalApart) {
  RateWindow window(3, 1'000'000);
  EXPECT_EQ(window.admit(5'000'000), Verdict::admitted);
  EXPECT_EQ(window.admit(5'100'000), Verdict::admitted);
  EXPECT_EQ(window.admit(5'200'000), Verdict::admitted);
  EXPECT_EQ(window.admit(5'300'000), Verdict::firstRefusal);
  // Still refused: only 999,999 of the 1,000,000 have passed since 5'000'000.
  EXPECT_EQ(window.admit(5'999'999), Verdict::refused);
  // A new window starts a second after the first event of the last one.
  EXPECT_EQ(window.admit(6'000'000), Verdict::admitted);
  EXPECT_EQ(window.admit(6'000'001), Verdict::admitted);
  EXPECT_EQ(window.admit(6'000'002), Verdict::admitted);
  EXPECT_EQ(window.admit(6'000'003), Verdict::firstRefusal);
}

TEST(RateWindow, AClockThatGoesBackStartsAFreshWindow) {
  RateWindow window(1, 1'000'000);
  EXPECT_EQ(window.admit(9'000'000), Verdict::admitted);
  EXPECT_EQ(window.admit(9'000'001), Verdict::firstRefusal);
  // Without a fresh window, the earlier time would stay refused.
  EXPECT_EQ(window.admit(1'000'000), Verdict::admitted);
}

}  // namespace
}  // namespace quill
