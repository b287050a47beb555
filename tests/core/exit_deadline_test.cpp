/*
 * Runs an exit deadline on a virtual clock, so the whole patience passes without real waiting. The
 * tests start it with exitRequested(), then let time run out, ask again or report finished(), and
 * read the outcome from the count of quit calls and the captured log lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/exit_deadline.h"
#include "log_capture.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using std::chrono::milliseconds;

struct ExitDeadlineFixture {
  testing::VirtualEventLoop loop;
  testing::LogCapture log;
  int quits = 0;
  // Declared last because it takes the loop and its callback writes quits: both must exist before
  // it and outlive it.
  ExitDeadline deadline{loop, [this] { ++quits; }};
};

TEST(ExitDeadline, SavesThatHangQuitAfterThePatienceAndOnlyOnce) {
  ExitDeadlineFixture f;
  f.deadline.exitRequested();
  // Stopping one millisecond short and then adding it pins the boundary: no quit just before the
  // patience ends, one exactly at its end.
  f.loop.advance(ExitDeadline::kPatience - milliseconds(1));
  EXPECT_EQ(f.quits, 0) << "the saves still have time";
  f.loop.advance(milliseconds(1));
  EXPECT_EQ(f.quits, 1);
  EXPECT_EQ(f.log.lines(), std::vector<std::string>{"Exit: the saves took longer than 30 s; "
                                                    "quitting without waiting for the saves"});
  f.deadline.exitRequested();
  f.loop.advance(ExitDeadline::kPatience);
  EXPECT_EQ(f.quits, 1);
}

TEST(ExitDeadline, AskingAgainQuitsAtOnceAndFinishedSavesCancelTheDeadline) {
  ExitDeadlineFixture asked;
  asked.deadline.exitRequested();
  asked.loop.advance(milliseconds(500));
  asked.deadline.exitRequested();
  EXPECT_EQ(asked.quits, 1);
  EXPECT_EQ(asked.log.lines().back(), "Exit: asked again; quitting without waiting for the saves");
  asked.loop.advance(ExitDeadline::kPatience);
  EXPECT_EQ(asked.quits, 1);

  ExitDeadlineFixture saved;
  saved.deadline.exitRequested();
  saved.deadline.finished();
  saved.loop.advance(ExitDeadline::kPatience * 2);
  EXPECT_EQ(saved.quits, 0) << "the program quits by itself once saved";
  EXPECT_TRUE(saved.log.lines().empty());
}

}  // namespace
}  // namespace quill
