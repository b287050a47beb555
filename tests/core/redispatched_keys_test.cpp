/*
 * Feeds one list of key events through a single RedispatchedKeys and checks whether each is taken
 * for a copy of an earlier one. The order of the steps matters, because the answers depend on what
 * was seen before.
 */
#include <gtest/gtest.h>

#include "core/hotkeys/redispatched_keys.h"

namespace quill {
namespace {

TEST(RedispatchedKeysTest, ACopyIsKnownByItsTimeEvenAfterLaterKeys) {
  constexpr unsigned kControl = 37, kThree = 12;
  struct Step {
    bool pressed;
    unsigned keycode;
    std::uint32_t time;
    // The expected answer. Time 0 marks no copy, so both of the last two steps count as new.
    bool copy;
  } steps[] = {
      {true, kControl, 100, false},
      {true, kThree, 150, false},
      {false, kThree, 180, false},
      {false, kControl, 200, false},
      // Handed back by the page after the release: not Control held again.
      {true, kControl, 100, true},
      {true, kThree, 150, true},
      {false, kControl, 200, true},
      {true, kControl, 300, false},
      {true, kControl, 300, true},
      {true, kControl, 0, false},
      {true, kControl, 0, false},
  };
  RedispatchedKeys keys;
  int index = 0;
  for (const Step& step : steps) {
    EXPECT_EQ(keys.seenBefore(step.pressed, step.keycode, step.time), step.copy)
        << "step " << index;
    ++index;
  }
}

}  // namespace
}  // namespace quill
