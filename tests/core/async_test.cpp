/*
 * Checks in which order asynchronous work runs and where its failures end up. Small coroutines
 * give a delayed value or a delayed exception, and the task tests drive them with a virtual loop
 * whose time the test moves by hand, so a delay can be checked to the millisecond. The GLib tests
 * run the default main context in real time under a deadline of five seconds. The last test wraps
 * plain functions as C callbacks and reads the captured log to see what became of their
 * exceptions.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/async/glib_event_loop.h"
#include "base/async/guarded_callback.h"
#include "base/async/run_without_waiting.h"
#include "base/async/task.h"
#include "log_capture.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::VirtualEventLoop;

// The loop is held by reference across the suspension, so it must outlive the task; delay and
// value are copied into the coroutine.
Task<int> valueAfter(EventLoop& loop, milliseconds delay, int value) {
  co_await loop.delay(delay);
  co_return value;
}

// Fails after a suspension, so the exception is stored in the task instead of reaching the caller
// of this function.
Task<int> failingAfter(EventLoop& loop, milliseconds delay) {
  co_await loop.delay(delay);
  throw std::runtime_error("boom");
}

// The second delay starts when the first has ended, so the sum 1 + 2 = 3 is ready after 100 + 50 =
// 150 ms. The trace shows how far the body has come.
Task<int> sumOfTwo(EventLoop& loop, std::vector<std::string>& trace) {
  trace.push_back("start");
  const int a = co_await valueAfter(loop, milliseconds(100), 1);
  trace.push_back("a");
  const int b = co_await valueAfter(loop, milliseconds(50), 2);
  trace.push_back("b");
  co_return a + b;
}

TEST(Task, StartsEagerlyAndFinishesWhenItsAwaitsComplete) {
  VirtualEventLoop loop;
  std::vector<std::string> trace;
  Task<int> task = sumOfTwo(loop, trace);
  EXPECT_EQ(trace, std::vector<std::string>{"start"});
  EXPECT_FALSE(task.isReady());
  // At 149 ms the first delay is over and the second is one millisecond short. The second must
  // count from 100 ms, when the coroutine resumed inside this call; counted from the end of the
  // call it would not be over at 150.
  loop.advance(milliseconds(149));
  EXPECT_EQ(trace, (std::vector<std::string>{"start", "a"}));
  EXPECT_FALSE(task.isReady());
  loop.advance(milliseconds(1));
  ASSERT_TRUE(task.isReady());
  EXPECT_EQ(task.get(), 3);
}

TEST(Task, FailureReachesWhoeverAwaits) {
  VirtualEventLoop loop;
  // The closure has a name because the suspended coroutine reaches its captures through it; a
  // temporary closure would be gone when the delay ends.
  auto awaiting = [&]() -> Task<std::string> {
    try {
      co_await failingAfter(loop, milliseconds(10));
    } catch (const std::runtime_error& error) {
      co_return std::string("caught ") + error.what();
    }
    co_return std::string("not caught");
  };
  Task<std::string> task = awaiting();
  EXPECT_EQ(testing::waitFor(loop, task), "caught boom");
}

TEST(Task, DroppedTaskRunsOnWithoutAnyoneWaiting) {
  VirtualEventLoop loop;
  bool finished = false;
  auto work = [&]() -> Task<void> {
    co_await loop.delay(milliseconds(400));
    finished = true;
  };
  { Task<void> dropped = work(); }
  // The task object is already destroyed here, so the coroutine has to keep itself alive until its
  // delay ends.
  loop.advance(milliseconds(400));
  EXPECT_TRUE(finished);
  // A dropped task's failure reaches no one and does not escape the loop.
  { Task<int> droppedFailure = failingAfter(loop, milliseconds(1)); }
  EXPECT_NO_THROW(loop.advance(milliseconds(1)));
}

TEST(RunWithoutWaiting, LogsWhatFailedWithItsReasonAndNothingWhenTheTaskSucceeds) {
  VirtualEventLoop loop;
  testing::LogCapture log;
  runWithoutWaiting(failingAfter(loop, milliseconds(5)), "Saving the session");
  runWithoutWaiting(valueAfter(loop, milliseconds(5), 1), "Counting");
  EXPECT_TRUE(log.lines().empty()) << "nothing is logged before the task ends";
  loop.advance(milliseconds(5));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Saving the session failed: boom"});
  // A task that failed before it was handed over is reported too.
  auto failedAtOnce = []() -> Task<void> {
    // Thrown before any suspension, so the task has failed by the time it is handed over. The
    // co_return below is not reached, but it makes the lambda a coroutine; without it the
    // exception would leave the call itself.
    throw std::runtime_error("disk full");
    co_return;
  };
  runWithoutWaiting(failedAtOnce(), "Writing");
  // The loop was not advanced since the hand-over, so the report has to be made within that call.
  EXPECT_EQ(log.lines().back(), "Writing failed: disk full");
}

TEST(VirtualEventLoop, RunsPostedWorkLaterAndTimersInDueOrder) {
  VirtualEventLoop loop;
  std::vector<std::string> order;
  // The handles are kept in variables because a timer stops when its handle is destroyed.
  auto late = loop.startTimer(milliseconds(30), [&] { order.push_back("30ms"); });
  auto early = loop.startTimer(milliseconds(10), [&] { order.push_back("10ms"); });
  // A negative delay counts as due at once: it runs without time moving, and before the posted
  // work because it was scheduled first.
  auto negative = loop.startTimer(milliseconds(-5), [&] { order.push_back("negative"); });
  loop.post([&] { order.push_back("posted"); });
  EXPECT_TRUE(order.empty()) << "nothing runs inside the call that scheduled it";
  loop.runPending();
  EXPECT_EQ(order, (std::vector<std::string>{"negative", "posted"}));
  loop.advance(milliseconds(30));
  EXPECT_EQ(order, (std::vector<std::string>{"negative", "posted", "10ms", "30ms"}));
  EXPECT_FALSE(early->isActive());
}

TEST(VirtualEventLoop, DestroyedOrCancelledTimersNeverFireAndPeriodicTimersRepeat) {
  VirtualEventLoop loop;
  int oneShot = 0;
  int periodic = 0;
  auto cancelled = loop.startTimer(milliseconds(10), [&] { ++oneShot; });
  cancelled->cancel();
  {
    auto destroyed = loop.startTimer(milliseconds(10), [&] { ++oneShot; });
  }
  auto repeating = loop.startPeriodicTimer(milliseconds(100), [&] { ++periodic; });
  const std::int64_t start = loop.nowMs();
  loop.advance(milliseconds(350));
  EXPECT_EQ(oneShot, 0);
  // Ticks fall at 100, 200 and 300 ms; the next would be at 400, past the 350 advanced.
  EXPECT_EQ(periodic, 3);
  EXPECT_EQ(loop.nowMs(), start + 350);
  repeating.reset();
  loop.advance(milliseconds(1000));
  EXPECT_EQ(periodic, 3);
}

TEST(GlibEventLoop, RunsPostedWorkAndTimersOnTheMainContext) {
  GlibEventLoop loop;
  std::vector<std::string> order;
  auto timer = loop.startTimer(milliseconds(5), [&] { order.push_back("timer"); });
  auto cancelled = loop.startTimer(milliseconds(1), [&] { order.push_back("cancelled"); });
  cancelled.reset();
  loop.post([&] { order.push_back("posted"); });
  EXPECT_TRUE(order.empty());
  // Each iteration may block until something is ready, so the deadline is looked at between
  // iterations. Had the cancelled timer fired at 1 ms, it would take one of the two places and
  // fail the comparison.
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (order.size() < 2 && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(order, (std::vector<std::string>{"posted", "timer"}));
  EXPECT_FALSE(timer->isActive());
  // The GLib clock gives microseconds, so it is divided by 1000; one second of difference is
  // allowed.
  EXPECT_NEAR(static_cast<double>(loop.nowMs()), g_get_real_time() / 1000.0, 1000.0);
}

TEST(GlibEventLoop, LogsAThrowingCallbackAndGoesOnWithTheRest) {
  GlibEventLoop loop;
  testing::LogCapture log;
  bool postedAfter = false;
  int ticks = 0;
  loop.post([] { throw std::runtime_error("posted boom"); });
  loop.post([&] { postedAfter = true; });
  auto periodic = loop.startPeriodicTimer(milliseconds(1), [&] {
    // The first tick alone throws, so reaching three ticks proves that the timer outlived its
    // failure.
    if (++ticks == 1) throw std::runtime_error("tick boom");
  });
  // An int has no what(), which leads to the message with an unknown reason.
  auto once = loop.startTimer(milliseconds(2), [] { throw 42; });
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while ((ticks < 3 || once->isActive()) && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  periodic.reset();
  EXPECT_TRUE(postedAfter);
  EXPECT_GE(ticks, 3) << "the periodic timer runs on after its failure";
  EXPECT_FALSE(once->isActive());
  for (const char* line :
       {"Running posted work failed: posted boom", "Running a timer's work failed: tick boom",
        "Running a timer's work failed for an unknown reason"})
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), line), 1) << line;
}

namespace guarded {
// Counted before the throw, so failing calls count too: handled three times and handledOr once
// make the 4 checked below.
int calls = 0;
gboolean refuses(int value) {
  ++calls;
  if (value < 0) throw std::invalid_argument("negative");
  return value > 0 ? TRUE : FALSE;
}
const char* names(int value) {
  if (value < 0) throw std::invalid_argument("no name");
  return "named";
}
}  // namespace guarded

TEST(GuardCallback, ReturnsTheAnswerOrLogsTheFailureAndGivesTheFallback) {
  testing::LogCapture log;
  // The C function pointers GLib is given: same signature, never throwing.
  gboolean (*handled)(int) = guardedCallback<"Deciding", &guarded::refuses>;
  gboolean (*handledOr)(int) = guardedCallback<"Deciding again", &guarded::refuses, TRUE>;
  const char* (*named)(int) = guardedCallback<"Naming", &guarded::names>;
  // The operand of noexcept is not evaluated, so this adds no call and no log line.
  static_assert(noexcept(guardedCallback<"Naming", &guarded::names>(0)));
  EXPECT_EQ(handled(1), TRUE);
  EXPECT_EQ(handled(0), FALSE);
  EXPECT_TRUE(log.lines().empty()) << "a callback that succeeds logs nothing";
  EXPECT_EQ(handled(-1), FALSE) << "by default the zero answer";
  EXPECT_EQ(handledOr(-1), TRUE);
  EXPECT_STREQ(named(1), "named");
  EXPECT_EQ(named(-1), nullptr);
  EXPECT_EQ(guarded::calls, 4);
  bool ran = false;
  guardCallback("Cleaning up", [&] {
    ran = true;
    throw 7;
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"Deciding failed: negative",
                                      "Deciding again failed: negative", "Naming failed: no name",
                                      "Cleaning up failed for an unknown reason"}));
}

}  // namespace
}  // namespace quill
