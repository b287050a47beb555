/*
 * Checks the text that announces a layout, then how long it stays on show in a whole application
 * driven by key events. Time passes only as the test advances the harness loop, so the moments
 * before and after the notice ends can be hit exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "app_harness.h"
#include "core/layout/layout_notice.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

TEST(LayoutNoticeText, NamesTheLayoutAndHowManyTilesItShows) {
  struct Case {
    const char* layout;
    std::int64_t tiles;
    const char* text;
  } cases[] = {
      {"grid", 4, "Grid · 4 tiles"},
      {"grid", 1, "Grid · 1 tile"},
      {"split-horizontal", 3, "Main and stack · 3 tiles"},
      {"split-vertical", 2, "Main and row · 2 tiles"},
      {"Reading desk", 2, "Reading desk · 2 tiles"},
      {"grid", 0, "Grid"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LayoutNotice::describe(c.layout, c.tiles), c.text) << c.layout << " " << c.tiles;
}

class LayoutNoticeTest : public testing::TempHomeTest {};

TEST_F(LayoutNoticeTest, ControlLShowsTheNewLayoutForAMomentAndAPressAgainShowsItAnew) {
  AppHarness harness;
  harness.start();
  for (const char* url : {"https://a/", "https://b/"})
    harness.run(harness.app().browserController().openTile(url));
  const LayoutNotice& notice = harness.app().layoutNotice();
  EXPECT_EQ(notice.shownText(), "") << "nothing before the user changes the layout";
  auto pressControlL = [&] {
    harness.keyboard.dispatch({KeyEvent::Type::down, "Control_L", "", false});
    EXPECT_TRUE(harness.keyboard.dispatch({KeyEvent::Type::down, "L", "l", false}));
    // Both keys are released so that the next call is a fresh press and not a repeat.
    harness.keyboard.dispatch({KeyEvent::Type::up, "L", "l", false});
    harness.keyboard.dispatch({KeyEvent::Type::up, "Control_L", "", false});
    harness.settle();
  };
  pressControlL();
  const std::string first = notice.shownText();
  EXPECT_EQ(first, LayoutNotice::describe(harness.app().layoutManager().currentLayoutName(), 2));
  EXPECT_NE(first, "");

  harness.loop.advance(LayoutNotice::kShownFor - std::chrono::milliseconds(100));
  pressControlL();
  const std::string second = notice.shownText();
  EXPECT_NE(second, first) << "the next layout of the cycle";
  // Without a restart the notice would have ended 100 ms after the second press. The 200 ms that
  // follow pass the new end by 100 ms.
  harness.loop.advance(LayoutNotice::kShownFor - std::chrono::milliseconds(100));
  EXPECT_EQ(notice.shownText(), second) << "the second press started the moment again";
  harness.loop.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(notice.shownText(), "");

  harness.app().tileManager().addWorkspace();
  harness.settle();
  EXPECT_EQ(notice.shownText(), "") << "a workspace's own layout coming back is not announced";
}

}  // namespace
}  // namespace quill
