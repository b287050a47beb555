#pragma once

#include <cstdint>
#include <optional>

#include "base/utils/json.h"

namespace quill {

// The "webProcesses" section of the settings: how much memory the process showing a page may
// take before it is stopped, so that a runaway page ends in its tile instead of taking the
// machine.
struct WebProcessConfig {
  // "memoryLimitMiB"; unset: a share of the machine's memory.
  std::optional<std::int64_t> memoryLimitMiB;

  // The limit for a machine with `machineMiB` of memory (0: not known). A configured limit is
  // kept between what a page needs to work and three quarters of the machine, with a log line
  // when it had to be moved.
  std::uint64_t memoryLimitFor(std::uint64_t machineMiB) const;

  static WebProcessConfig fromJson(const Json& object);
  bool operator==(const WebProcessConfig&) const = default;
};

// The machine's physical memory in MiB, 0 when it cannot be told.
std::uint64_t physicalMemoryMiB();

}  // namespace quill
