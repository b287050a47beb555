// Address-field completion over 100,000 history entries: time from the text to the suggestion
// list, for a query that matches early and one that matches nothing (a full scan).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>
#include <stdlib.h>

#include "base/async/glib_event_loop.h"
#include "base/utils/files.h"
#include "base/utils/json.h"
#include "core/app/completion_index.h"
#include "core/app/history_model.h"
#include "core/config/history_store.h"

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Gaps {
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  double longest = 0;
};

gboolean noteGap(gpointer data) {
  auto* gaps = static_cast<Gaps*>(data);
  gaps->longest = std::max(gaps->longest, msSince(gaps->last));
  gaps->last = std::chrono::steady_clock::now();
  return G_SOURCE_CONTINUE;
}

// The start-up read of a full history file and the visits after it, as the app does them: the
// longest turn of the main loop while the worker reads, parses and indexes, then each visit's
// main-thread time and the first keystroke's.
void startUpAndVisits(const std::vector<quill::HistoryEntry>& entries) {
  char home[] = "/tmp/quill-bench-XXXXXX";
  if (!mkdtemp(home)) return;
  setenv("HOME", home, 1);
  quill::HistoryData file;
  for (const auto& entry : entries) file.put(entry);
  quill::createPrivateDirectories(quill::parentDirectory(quill::historyPath()));
  quill::writeFileAtomically(quill::historyPath(), quill::formatJson(file.toJson()));

  quill::GlibEventLoop loop;
  quill::FileQueue files(quill::threadPoolRunner());
  quill::SaveTracker saves(loop);
  quill::HistoryModel history(loop, files, saves, std::chrono::milliseconds(400));
  const auto start = std::chrono::steady_clock::now();
  quill::Task<void> loading = history.load(100000);
  // A 1 ms timer notes how late each of its turns comes: the longest gap is the longest time
  // the loop could not run (waiting for the worker does not count).
  Gaps gaps;
  const guint probe = g_timeout_add_full(G_PRIORITY_HIGH, 1, noteGap, &gaps, nullptr);
  while (!loading.isReady()) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(probe);
  const double longestTurn = gaps.longest;
  std::printf(
      "start-up load of 100000 entries: %.0f ms until ready, longest main-loop gap %.2f ms\n",
      msSince(start), longestTurn);
  const auto keystroke = std::chrono::steady_clock::now();
  const std::size_t rows = history.completionIndex().suggestions("site12").size();
  std::printf("first keystroke after the load: %.3f ms (%zu rows)\n", msSince(keystroke), rows);

  std::vector<double> newVisits;
  std::vector<double> repeatVisits;
  for (int run = 0; run < 9; ++run) {
    auto visit = std::chrono::steady_clock::now();
    history.recordVisit("https://new" + std::to_string(run) + ".example.org/", 2'000'000 + run,
                        100000, 1);
    newVisits.push_back(msSince(visit));
    visit = std::chrono::steady_clock::now();
    history.recordVisit(entries[static_cast<std::size_t>(run) * 997].url, 2'000'100 + run, 100000,
                        1);
    repeatVisits.push_back(msSince(visit));
  }
  std::sort(newVisits.begin(), newVisits.end());
  std::sort(repeatVisits.begin(), repeatVisits.end());
  std::printf("visit, new address in a full history: %.3f ms median (%.3f-%.3f)\n", newVisits[4],
              newVisits.front(), newVisits.back());
  std::printf("visit, address already there: %.3f ms median (%.3f-%.3f)\n", repeatVisits[4],
              repeatVisits.front(), repeatVisits.back());
  const auto saving = std::chrono::steady_clock::now();
  quill::Task<void> saved = quill::saveHistory(files, history.entries());
  std::printf("saving a full history: %.3f ms on the main thread\n", msSince(saving));
  while (!saved.isReady()) g_main_context_iteration(nullptr, TRUE);
  const auto after = std::chrono::steady_clock::now();
  history.completionIndex().suggestions("site12");
  std::printf("first keystroke after the visits: %.3f ms\n", msSince(after));
  history.dispose();
  std::filesystem::remove_all(home);
}

}  // namespace

int main() {
  std::vector<quill::HistoryEntry> history;
  for (int i = 0; i < 100000; ++i)
    history.push_back({"https://site" + std::to_string(i) +
                           ".example.org/path/to/page?id=" + std::to_string(i * 7),
                       1, i, std::nullopt});
  quill::CompletionIndex index;
  const auto builtStart = std::chrono::steady_clock::now();
  index.rebuild(history);
  const double buildMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - builtStart)
          .count();
  std::printf("index rebuild, 100000 entries: %.2f ms\n", buildMs);
  std::printf("%-22s %10s %10s %10s  (ms per keystroke, 9 runs)\n", "query", "median", "min",
              "max");
  for (const char* query : {"SITE99", "example", "no-such-thing-zzz"}) {
    std::vector<double> runs;
    std::size_t found = 0;
    for (int run = 0; run < 9; ++run) {
      const auto start = std::chrono::steady_clock::now();
      found = index.suggestions(query).size();
      runs.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%-22s %10.3f %10.3f %10.3f  (%zu rows)\n", query, runs[runs.size() / 2],
                runs.front(), runs.back(), found);
  }

  // The same history visited by two profiles in turn, completed in one profile's tile: the scan
  // skips the other profile's matches.
  for (std::size_t i = 0; i < history.size(); ++i)
    history[i].profiles = std::vector<std::int64_t>{static_cast<std::int64_t>(i % 2 + 1)};
  index.rebuild(history);
  for (const char* query : {"SITE99", "no-such-thing-zzz"}) {
    std::vector<double> runs;
    std::size_t found = 0;
    for (int run = 0; run < 9; ++run) {
      const auto start = std::chrono::steady_clock::now();
      found = index.suggestions(query, 8, 2).size();
      runs.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%-22s %10.3f %10.3f %10.3f  (%zu rows, profile 2 of 2)\n", query,
                runs[runs.size() / 2], runs.front(), runs.back(), found);
  }

  startUpAndVisits(history);

  // A visit to a new address in a full history: the oldest entry makes room.
  quill::HistoryData full;
  for (const auto& entry : history) full.put(entry);
  std::vector<double> visits;
  for (int run = 0; run < 9; ++run) {
    const auto start = std::chrono::steady_clock::now();
    full.put(
        {"https://new" + std::to_string(run) + ".example.org/", 1, 1'000'000 + run, std::nullopt});
    quill::enforceHistoryLimit(full, 100000);
    visits.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(visits.begin(), visits.end());
  std::printf("new address in a full history of 100000: %.2f ms median (%.2f-%.2f)\n", visits[4],
              visits.front(), visits.back());
  return 0;
}
