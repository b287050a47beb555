// Loaded into a program with LD_PRELOAD by the launch benchmark: a high-priority 1 ms timer on
// the default main context notes every late turn of the loop. Each gap of more than 16 ms (a
// dropped frame) is appended to $STALL_REPORT as "<monotonic clock in ms> <gap in ms>", so the
// runner can take the longest gap up to any moment, also from a program that is killed.
#include <glib.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr gint64 kReportedGapUs = 16'000;

gint64 lastTurnUs = 0;
FILE* report = nullptr;

gboolean onTurn(gpointer) {
  const gint64 now = g_get_monotonic_time();
  if (lastTurnUs != 0 && now - lastTurnUs > kReportedGapUs) {
    std::fprintf(report, "%.1f %.1f\n", now / 1000.0, (now - lastTurnUs) / 1000.0);
    std::fflush(report);
  }
  lastTurnUs = now;
  return G_SOURCE_CONTINUE;
}

__attribute__((constructor)) void installStallProbe() {
  const char* path = std::getenv("STALL_REPORT");
  if (!path || !(report = std::fopen(path, "w"))) return;
  // Only this process: the web engine's helper processes inherit the environment.
  unsetenv("STALL_REPORT");
  unsetenv("LD_PRELOAD");
  g_timeout_add_full(G_PRIORITY_HIGH, 1, onTurn, nullptr, nullptr);
}

}  // namespace
