// Address-field completion over 100,000 history entries: time from the text to the suggestion
// list, for a query that matches early and one that matches nothing (a full scan).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/app/completion_index.h"
#include "core/config/history_store.h"

int main() {
  std::vector<quill::HistoryEntry> history;
  for (int i = 0; i < 100000; ++i)
    history.push_back({"https://site" + std::to_string(i) +
                           ".example.org/path/to/page?id=" + std::to_string(i * 7),
                       1, i});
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

  // A visit to a new address in a full history: the oldest entry makes room.
  quill::HistoryData full;
  for (const auto& entry : history) full.put(entry);
  std::vector<double> visits;
  for (int run = 0; run < 9; ++run) {
    const auto start = std::chrono::steady_clock::now();
    full.put({"https://new" + std::to_string(run) + ".example.org/", 1, 1'000'000 + run});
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
