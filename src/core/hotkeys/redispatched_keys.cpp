#include "core/hotkeys/redispatched_keys.h"

namespace quill {

bool RedispatchedKeys::seenBefore(bool pressed, unsigned keycode, std::uint32_t time) {
  if (time == 0) return false;
  auto [it, inserted] = lastTimes_.try_emplace({pressed, keycode}, time);
  if (inserted) return false;
  // A later key has a later time: only a copy shares it.
  if (it->second == time) return true;
  it->second = time;
  return false;
}

}  // namespace quill
