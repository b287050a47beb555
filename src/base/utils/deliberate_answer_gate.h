#pragma once

#include <cstdint>
#include <map>

#include "base/async/event_loop.h"

namespace quill {

// Whether a press on a question's answers was meant for them. A page can make a question
// appear, or move, under a click or a key the user aimed at the page; so a question takes no
// press until it has stood still for a moment, and a key answers only when it went down after
// that (not a key held from before, nor its auto-repeat).
class DeliberateAnswerGate {
 public:
  static constexpr Milliseconds kSettleTime{500};

  explicit DeliberateAnswerGate(const EventLoop& loop) : loop_(loop) {}

  // The question appeared or moved.
  void restart();
  bool settled() const;

  // Every key press and release the window sees, auto-repeats included.
  void keyDown(unsigned keycode);
  void keyUp(unsigned keycode);
  // Whether the latest press of the key may answer: a fresh press, after the question settled.
  bool mayAnswerWithKey(unsigned keycode) const;

 private:
  struct HeldKey {
    std::int64_t downAtUs = 0;
    bool repeated = false;
  };

  const EventLoop& loop_;
  std::int64_t settledAtUs_ = 0;
  std::map<unsigned, HeldKey> held_;
};

}  // namespace quill
