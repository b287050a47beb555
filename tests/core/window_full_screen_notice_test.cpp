#include "core/app/window_full_screen_notice.h"

#include <gtest/gtest.h>

#include "app_harness.h"

namespace quill {
namespace {

using std::chrono::milliseconds;

TEST(WindowFullScreenNoticeTest, SaysOnceEachTimeTheWindowGoesFullScreenHowToLeave) {
  testing::AppHarness harness;
  harness.start();
  const auto report = [&](bool fullScreen) {
    harness.host.sendEvent("fullScreenChanged", Value::map({{"isFullScreen", fullScreen}}));
    harness.settle();
  };
  const WindowFullScreenNotice& notice = harness.app().windowFullScreenNotice();
  EXPECT_FALSE(notice.shown());
  report(true);
  EXPECT_TRUE(notice.shown());
  harness.loop.advance(WindowFullScreenNotice::kShownFor - milliseconds(1));
  EXPECT_TRUE(notice.shown());
  harness.loop.advance(milliseconds(1));
  EXPECT_FALSE(notice.shown());
  // A repeated report is the same full screen: said once is enough.
  report(true);
  EXPECT_FALSE(notice.shown());
  // Leaving takes the line away at once; the next full screen says it again.
  report(false);
  report(true);
  EXPECT_TRUE(notice.shown());
  harness.loop.advance(milliseconds(1000));
  report(false);
  EXPECT_FALSE(notice.shown());
  harness.loop.advance(WindowFullScreenNotice::kShownFor);
  report(true);
  harness.loop.advance(WindowFullScreenNotice::kShownFor - milliseconds(1));
  EXPECT_TRUE(notice.shown()) << "the timer of the full screen before is gone";
}

}  // namespace
}  // namespace quill
