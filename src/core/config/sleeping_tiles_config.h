#pragma once

#include <chrono>
#include <cstdint>

#include "base/utils/json.h"

namespace quill {

// The "sleepingTiles" section of the settings: how long a tile of a workspace not shown keeps
// its page in memory.
struct SleepingTilesConfig {
  // "afterMinutes"; 0: tiles never sleep.
  std::int64_t afterMinutes = 15;

  // Zero: never.
  std::chrono::milliseconds sleepAfter() const { return std::chrono::minutes(afterMinutes); }
  static SleepingTilesConfig fromJson(const Json& object);
  bool operator==(const SleepingTilesConfig&) const = default;
};

}  // namespace quill
