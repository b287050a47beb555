#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hotkeys/modifier_tracker.h"
#include "log_capture.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using std::chrono::milliseconds;

class ModifierTrackerTest : public ::testing::Test {
 protected:
  ModifierTracker makeTracker(std::int64_t shortMax = 300, std::int64_t longDelay = 400) {
    return ModifierTracker(
        loop, shortMax, longDelay,
        {[this] { calls.push_back("short"); }, [this] { calls.push_back("longStart"); },
         [this] { calls.push_back("longEnd"); }});
  }

  testing::VirtualEventLoop loop;
  testing::LogCapture log;
  std::vector<std::string> calls;
};

TEST_F(ModifierTrackerTest, TapsHoldsAndCombinations) {
  struct Step {
    char event;  // d: modifier down, u: modifier up, o: other key, w: wait
    int waitMs = 0;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  } cases[] = {
      {"tap of 0 ms", {{'d'}, {'u'}}, {"short"}},
      {"tap at the maximum", {{'d'}, {'w', 300}, {'u'}}, {"short"}},
      {"tap beyond the maximum", {{'d'}, {'w', 301}, {'u'}}, {}},
      {"hold into a long press", {{'d'}, {'w', 400}, {'u'}}, {"longStart", "longEnd"}},
      {"key during a hold", {{'d'}, {'o'}, {'w', 1000}, {'u'}}, {}},
      {"key during a long press", {{'d'}, {'w', 450}, {'o'}, {'u'}}, {"longStart", "longEnd"}},
      {"two downs before one up", {{'d'}, {'w', 100}, {'d'}, {'u'}}, {"short"}},
      {"up without a down", {{'u'}}, {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    ModifierTracker tracker = makeTracker();
    for (const Step& step : c.steps) {
      if (step.event == 'd') tracker.handleModifierDown();
      if (step.event == 'u') tracker.handleModifierUp();
      if (step.event == 'o') tracker.handleOtherKeyDown();
      if (step.event == 'w') loop.advance(milliseconds(step.waitMs));
    }
    loop.advance(milliseconds(1000));
    EXPECT_EQ(calls, c.expected) << c.what;
    EXPECT_EQ(tracker.state(), ModifierState::idle) << c.what;
  }
}

TEST_F(ModifierTrackerTest, LogLinesOfAHoldWithAKey) {
  ModifierTracker tracker = makeTracker();
  tracker.handleModifierDown();
  tracker.handleModifierDown();
  tracker.handleOtherKeyDown();
  tracker.handleOtherKeyDown();
  tracker.handleModifierUp();
  tracker.handleModifierUp();
  loop.advance(milliseconds(120));
  tracker.handleModifierDown();
  loop.advance(milliseconds(120));
  tracker.handleModifierUp();
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "[Hotkeys][Modifier] Modifier down -> pressed",
                "[Hotkeys][Modifier] Modifier down ignored (state=ModifierState.pressed)",
                "[Hotkeys][Modifier] Other key down -> heldWithKeys",
                "[Hotkeys][Modifier] Modifier up (state=ModifierState.heldWithKeys, otherKey=true)",
                "[Hotkeys][Modifier] Modifier up (state=ModifierState.idle, otherKey=false)",
                "[Hotkeys][Modifier] Modifier down -> pressed",
                "[Hotkeys][Modifier] Modifier up (state=ModifierState.pressed, otherKey=false)",
                "[Hotkeys][Modifier] Short press duration 120ms (max=300)",
            }));
}

TEST_F(ModifierTrackerTest, DisposeDuringAHoldCancelsTheLongPress) {
  ModifierTracker tracker = makeTracker();
  tracker.handleModifierDown();
  tracker.dispose();
  loop.advance(milliseconds(5000));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(tracker.state(), ModifierState::pressed);
}

TEST_F(ModifierTrackerTest, TimingsOfZeroOrLess) {
  // A negative maximum never gives a short press; a negative delay fires on the next turn.
  ModifierTracker tracker = makeTracker(-1, -50);
  tracker.handleModifierDown();
  loop.runPending();
  EXPECT_EQ(calls, std::vector<std::string>{"longStart"});
  tracker.handleModifierUp();
  calls.clear();
  ModifierTracker noShort = makeTracker(-1, 400);
  noShort.handleModifierDown();
  noShort.handleModifierUp();
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace quill
