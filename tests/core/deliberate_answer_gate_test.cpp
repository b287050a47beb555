#include "base/utils/deliberate_answer_gate.h"

#include <gtest/gtest.h>

#include "virtual_event_loop.h"

namespace quill {
namespace {

using testing::VirtualEventLoop;
constexpr unsigned kEnter = 36;
constexpr unsigned kSpace = 65;

TEST(DeliberateAnswerGate, TakesPressesOnlyOnceTheQuestionHasStoodStill) {
  VirtualEventLoop loop;
  DeliberateAnswerGate gate(loop);
  gate.restart();
  EXPECT_FALSE(gate.settled());
  loop.advance(Milliseconds(499));
  EXPECT_FALSE(gate.settled());
  // Moving starts the wait again.
  gate.restart();
  loop.advance(Milliseconds(499));
  EXPECT_FALSE(gate.settled());
  loop.advance(Milliseconds(1));
  EXPECT_TRUE(gate.settled());
}

TEST(DeliberateAnswerGate, AKeyAnswersOnlyWhenItWentDownAfterTheQuestionSettled) {
  VirtualEventLoop loop;
  DeliberateAnswerGate gate(loop);
  gate.keyDown(kEnter);  // held from before the question
  gate.restart();
  gate.keyDown(kSpace);  // pressed while the question was settling
  EXPECT_FALSE(gate.mayAnswerWithKey(kSpace));
  loop.advance(DeliberateAnswerGate::kSettleTime);
  gate.keyDown(kEnter);  // auto-repeat of the held key
  gate.keyDown(kSpace);
  EXPECT_FALSE(gate.mayAnswerWithKey(kEnter));
  EXPECT_FALSE(gate.mayAnswerWithKey(kSpace));
  EXPECT_FALSE(gate.mayAnswerWithKey(9)) << "a key never seen going down";

  gate.keyUp(kEnter);
  gate.keyDown(kEnter);
  EXPECT_TRUE(gate.mayAnswerWithKey(kEnter));
  gate.keyDown(kEnter);
  EXPECT_FALSE(gate.mayAnswerWithKey(kEnter)) << "its own repeat";

  // A move makes even a fresh press wait again.
  gate.keyUp(kEnter);
  gate.restart();
  gate.keyDown(kEnter);
  EXPECT_FALSE(gate.mayAnswerWithKey(kEnter));
}

}  // namespace
}  // namespace quill
