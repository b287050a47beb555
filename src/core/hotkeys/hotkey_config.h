#pragma once

#include <cstdint>

#include "base/utils/json.h"

namespace quill {

// Keyboard timings in milliseconds. Taken as written: no range check.
struct HotkeyConfig {
  bool enabled = true;
  std::int64_t shortPressMaxMs = 300;
  std::int64_t longPressDelayMs = 400;
  std::int64_t focusSequenceTimeoutMs = 150;
  std::int64_t moveSequenceTimeoutMs = 500;

  static HotkeyConfig fromJson(const Json& object);
  bool operator==(const HotkeyConfig&) const = default;
};

}  // namespace quill
