// The history view's search over 100,000 entries: for each keystroke of a few queries typed one
// letter at a time, the time to list the matching entries grouped by day (median and maximum).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/app/history_listing.h"
#include "core/config/history_store.h"

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The generator has a fixed seed and the braced initialiser evaluates its draws left to right, so
// every run searches the same entries.
quill::HistoryData fullHistory() {
  const char* words[] = {"news",  "sport",  "weather", "recipes", "docs",  "guide",
                         "music", "travel", "shop",    "forum",   "video", "maps"};
  std::mt19937 random(11);
  quill::HistoryData history;
  const std::int64_t now = 1798934400000;
  for (int i = 0; i < 100000; ++i) {
    const std::string a = words[random() % 12];
    const std::string b = words[random() % 12];
    // i ends each URL, so all 100,000 are distinct, while i % 900 with 12 words allows at most
    // 10,800 hosts. Entry 901 gets a host ending in 1, such as news1.example, and a path ending in
    // /901.
    history.put(
        {"https://" + a + std::to_string(i % 900) + ".example/" + b + "/" + std::to_string(i),
         1 + static_cast<std::int64_t>(random() % 5),
         now - static_cast<std::int64_t>(random() % (90LL * 24 * 3600 * 1000)),
         std::vector<std::int64_t>{1 + static_cast<std::int64_t>(random() % 2)},
         "The " + a + " page about " + b + " number " + std::to_string(i)});
  }
  return history;
}

}  // namespace

int main() {
  const quill::HistoryData history = fullHistory();
  std::printf("history: %zu entries\n", history.size());
  for (const char* query : {"news sport", "zzz", "guide 12"}) {
    std::vector<double> times;
    std::size_t listed = 0;
    const std::string text(query);
    for (std::size_t length = 1; length <= text.size(); ++length) {
      const auto start = std::chrono::steady_clock::now();
      const auto days = quill::HistoryListing::build(history, 1, text.substr(0, length));
      times.push_back(msSince(start));
      // Counted after the clock has stopped and reset for each prefix, so the value left after the
      // loop belongs to the whole query.
      listed = 0;
      for (const auto& day : days) listed += day.visits.size();
    }
    std::sort(times.begin(), times.end());
    // For an even count this takes the upper of the two middle values: "news sport" gives 10 times
    // and index 5, the sixth smallest.
    std::printf(
        "query \"%s\": %zu keystrokes, median %.2f ms, max %.2f ms, %zu listed at the end\n", query,
        times.size(), times[times.size() / 2], times.back(), listed);
  }
  return 0;
}
