#include "core/config/web_process_config.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "base/utils/debug_log.h"
#include "core/config/json_fields.h"

namespace quill {
namespace {

// A page's process starts at about 100 MiB; below this ordinary pages would be stopped.
constexpr std::uint64_t kLeastMiB = 256;
// Past a few GiB a page is rather a runaway than a heavy one.
constexpr std::uint64_t kMostByDefaultMiB = 3072;
constexpr std::uint64_t kFloorByDefaultMiB = 1024;
// When the machine's size is not known.
constexpr std::uint64_t kUnknownMachineMiB = 2048;
// A configured limit is never more than this, even on a machine of unknown size.
constexpr std::uint64_t kMostConfiguredMiB = 1024 * 1024;

std::uint64_t defaultLimit(std::uint64_t machineMiB) {
  if (machineMiB == 0) return kUnknownMachineMiB;
  // A quarter of the machine, but at least 1 GiB while that is no more than half of it.
  const std::uint64_t floor = std::min(kFloorByDefaultMiB, machineMiB / 2);
  return std::clamp(machineMiB / 4, std::max(floor, kLeastMiB), kMostByDefaultMiB);
}

std::uint64_t configuredLimit(std::int64_t configured, std::uint64_t machineMiB) {
  const std::uint64_t most =
      machineMiB == 0 ? kMostConfiguredMiB : std::max(kLeastMiB, machineMiB / 4 * 3);
  const std::uint64_t limit =
      configured <= 0 ? kLeastMiB
                      : std::clamp(static_cast<std::uint64_t>(configured), kLeastMiB, most);
  if (configured != static_cast<std::int64_t>(limit))
    debugLog("[Config] \"webProcesses.memoryLimitMiB\" is " + std::to_string(configured) +
             "; using " + std::to_string(limit) + " (from " + std::to_string(kLeastMiB) +
             " to three quarters of the machine's memory)");
  return limit;
}

}  // namespace

std::uint64_t WebProcessConfig::memoryLimitFor(std::uint64_t machineMiB) const {
  return memoryLimitMiB ? configuredLimit(*memoryLimitMiB, machineMiB) : defaultLimit(machineMiB);
}

WebProcessConfig WebProcessConfig::fromJson(const Json& object) {
  const JsonFields fields(object, "webProcesses");
  WebProcessConfig config;
  config.memoryLimitMiB = fields.integer("memoryLimitMiB");
  return config;
}

std::uint64_t physicalMemoryMiB() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / (1024 * 1024);
}

}  // namespace quill
