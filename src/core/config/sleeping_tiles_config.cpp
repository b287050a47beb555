#include "core/config/sleeping_tiles_config.h"

#include <algorithm>

#include "core/config/json_fields.h"

namespace quill {
namespace {

// A week: past it a tile is as good as never put to sleep, and the milliseconds stay far from
// overflowing.
constexpr std::int64_t kMostMinutes = 7 * 24 * 60;

}  // namespace

SleepingTilesConfig SleepingTilesConfig::fromJson(const Json& object) {
  const JsonFields fields(object, "sleepingTiles");
  SleepingTilesConfig config;
  if (const auto minutes = fields.truncatedNumber("afterMinutes"))
    config.afterMinutes = std::clamp<std::int64_t>(*minutes, 0, kMostMinutes);
  return config;
}

}  // namespace quill
