#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace quill {

// Tells the window's second sight of a key press or release from a new one. The engine hands
// the keys a page does not handle back to the window, with the event's own time, and it may do
// so after later keys have come: a Control press handed back after its release would read as
// Control held again. An event without a time is never taken for a copy.
class RedispatchedKeys {
 public:
  // Whether this press (or release) of the key, at this event time, was seen already.
  bool seenBefore(bool pressed, unsigned keycode, std::uint32_t time);

 private:
  std::map<std::pair<bool, unsigned>, std::uint32_t> lastTimes_;
};

}  // namespace quill
