// Loaded into a program with LD_PRELOAD by the launch benchmark: a high-priority 1 ms timer on
// the default main context notes every late turn of the loop. The first line of $STALL_REPORT
// is "start <monotonic clock in ms>" (when the program was loaded), then "first <ms since
// start>" (the loop's first turn); then each gap of more than
// 16 ms (a dropped frame) is appended as "<ms since start> <gap in ms>", so the runner can draw
// the whole timeline and take the longest gap up to any moment, also from a killed program.
//
// With $STALL_STACKS set to a file, a watcher thread also samples the main thread's stack every
// 10 ms while the loop has not turned for 20 ms, to show where the long gaps go. Each sample is
// "stack <ms since start> <gap so far in ms>" followed by the frames (resolve "(+0x...)" offsets
// in the executable with addr2line -f -C -e).
#include <execinfo.h>
#include <fcntl.h>
#include <glib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr gint64 kReportedGapUs = 16'000;

constexpr gint64 kSampledGapUs = 20'000;
constexpr gint64 kSampleIntervalUs = 10'000;

gint64 startUs = 0;
std::atomic<gint64> lastTurnUs{0};
FILE* report = nullptr;
int stacksFd = -1;
pthread_t mainThread;

// Milliseconds with one decimal and a point, whatever locale the program sets: the runner parses
// them. Safe in a signal handler.
struct Milliseconds {
  explicit Milliseconds(gint64 us) {
    *std::to_chars(text, text + sizeof text - 1, us / 1000.0, std::chars_format::fixed, 1).ptr =
        '\0';
  }
  char text[32];
};

void onSampleSignal(int) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  char header[64];
  const gint64 now = g_get_monotonic_time();
  const int length =
      std::snprintf(header, sizeof header, "stack %s %s\n", Milliseconds(now - startUs).text,
                    Milliseconds(now - lastTurnUs.load()).text);
  if (write(stacksFd, header, length) != length) return;
  backtrace_symbols_fd(frames, count, stacksFd);
}

void* watchMainLoop(void*) {
  for (;;) {
    g_usleep(kSampleIntervalUs);
    const gint64 last = lastTurnUs.load();
    if (last != 0 && g_get_monotonic_time() - last > kSampledGapUs)
      pthread_kill(mainThread, SIGPROF);
  }
  return nullptr;
}

void installStackSampler(const char* path) {
  stacksFd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (stacksFd < 0) return;
  void* warmUp[4];
  backtrace(warmUp, 4);  // loads the unwinder now, not inside the signal handler
  mainThread = pthread_self();
  struct sigaction action = {};
  action.sa_handler = onSampleSignal;
  action.sa_flags = SA_RESTART;
  sigaction(SIGPROF, &action, nullptr);
  pthread_t watcher;
  pthread_create(&watcher, nullptr, watchMainLoop, nullptr);
  pthread_detach(watcher);
}

gboolean onTurn(gpointer) {
  const gint64 now = g_get_monotonic_time();
  if (lastTurnUs.load() == 0) {
    std::fprintf(report, "first %s\n", Milliseconds(now - startUs).text);
    std::fflush(report);
  } else if (now - lastTurnUs.load() > kReportedGapUs) {
    std::fprintf(report, "%s %s\n", Milliseconds(now - startUs).text,
                 Milliseconds(now - lastTurnUs.load()).text);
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
  startUs = g_get_monotonic_time();
  if (const char* stacks = std::getenv("STALL_STACKS")) {
    installStackSampler(stacks);
    unsetenv("STALL_STACKS");
  }
  std::fprintf(report, "start %s\n", Milliseconds(startUs).text);
  std::fflush(report);
  g_timeout_add_full(G_PRIORITY_HIGH, 1, onTurn, nullptr, nullptr);
}

}  // namespace
