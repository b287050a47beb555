#include "core/lifecycle/quit_sequence.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/async/completion.h"
#include "log_capture.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using std::chrono::milliseconds;

template <typename T>
Task<T> awaited(Completion<T> completion) {
  co_return co_await completion;
}

Task<void> awaitedDone(Completion<Done> completion) {
  co_await completion;
}

// The saves and the window's size finish when the test says; the steps are recorded in order.
struct QuitFixture {
  testing::VirtualEventLoop loop;
  testing::LogCapture log;
  Completion<bool> saves;
  Completion<Done> windowSaved;
  std::vector<std::string> steps;
  QuitSequence quitting{
      loop,
      {[this] {
         steps.push_back("save");
         return awaited(saves);
       },
       [this] { steps.push_back("dispose"); }, [this] { steps.push_back("quit"); }}};

  void requestExit() { quitting.exitRequested(awaitedDone(windowSaved)); }
};

TEST(QuitSequence, WaitsForTheSavesAndTheWindowThenDisposesBeforeQuitting) {
  QuitFixture f;
  f.requestExit();
  EXPECT_EQ(f.steps, std::vector<std::string>{"save"});
  f.saves.resolve(true);
  f.loop.runPending();
  EXPECT_EQ(f.steps, std::vector<std::string>{"save"}) << "the window's size is still saving";
  f.windowSaved.resolve(Done{});
  f.loop.runPending();
  EXPECT_EQ(f.steps, (std::vector<std::string>{"save", "dispose", "quit"}));
  f.loop.advance(ExitDeadline::kPatience * 2);
  EXPECT_EQ(f.steps.size(), 3u) << "finished saves leave the deadline nothing to do";
}

TEST(QuitSequence, FailedSavesAreLoggedAndStillEndTheProgram) {
  QuitFixture f;
  f.requestExit();
  f.saves.fail(std::make_exception_ptr(std::runtime_error("disk full")));
  f.windowSaved.fail(std::make_exception_ptr(std::runtime_error("read-only")));
  f.loop.runPending();
  EXPECT_EQ(f.steps, (std::vector<std::string>{"save", "dispose", "quit"}));
  EXPECT_EQ(f.log.lines(),
            (std::vector<std::string>{"Exit: saving before quitting failed: disk full",
                                      "Exit: the window's size could not be saved: read-only"}));
}

TEST(QuitSequence, HangingSavesOrAskingAgainQuitWithoutThem) {
  QuitFixture hanging;
  hanging.requestExit();
  hanging.loop.advance(ExitDeadline::kPatience);
  EXPECT_EQ(hanging.steps, (std::vector<std::string>{"save", "quit"}));
  // Saves that end after all, once the program is ending, do nothing more.
  hanging.saves.resolve(true);
  hanging.windowSaved.resolve(Done{});
  hanging.loop.runPending();
  EXPECT_EQ(hanging.steps, (std::vector<std::string>{"save", "quit"}));

  QuitFixture impatient;
  impatient.requestExit();
  impatient.loop.advance(milliseconds(500));
  impatient.quitting.askedAgain();
  EXPECT_EQ(impatient.steps, (std::vector<std::string>{"save", "quit"}));
  impatient.saves.resolve(true);
  impatient.windowSaved.resolve(Done{});
  impatient.loop.runPending();
  EXPECT_EQ(impatient.steps, (std::vector<std::string>{"save", "quit"}));
}

}  // namespace
}  // namespace quill
