/*
 * Tracks when a question last moved and which keys are down, to tell a deliberate answer from a
 * stray one.
 */
#include "base/utils/deliberate_answer_gate.h"

#include <chrono>

namespace quill {

void DeliberateAnswerGate::restart() {
  settledAtUs_ =
      loop_.nowUs() + std::chrono::duration_cast<std::chrono::microseconds>(kSettleTime).count();
}

bool DeliberateAnswerGate::settled() const {
  return loop_.nowUs() >= settledAtUs_;
}

void DeliberateAnswerGate::keyDown(unsigned keycode) {
  // A second key-down without a release is auto-repeat: the first press time stays and the key is
  // only marked.
  auto [key, fresh] = held_.try_emplace(keycode, HeldKey{loop_.nowUs(), false});
  if (!fresh) key->second.repeated = true;
}

void DeliberateAnswerGate::keyUp(unsigned keycode) {
  held_.erase(keycode);
}

bool DeliberateAnswerGate::mayAnswerWithKey(unsigned keycode) const {
  auto key = held_.find(keycode);
  return key != held_.end() && !key->second.repeated && key->second.downAtUs >= settledAtUs_ &&
         settled();
}

}  // namespace quill
