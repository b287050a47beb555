#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/app/completion_index.h"
#include "core/app/history_model.h"
#include "core/config/history_store.h"
#include "temp_home.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using std::chrono::milliseconds;

// What a full rebuild offers: the order the index must keep when visits move entries one at a
// time.
std::vector<std::string> rebuiltSuggestions(const HistoryData& history, const std::string& text,
                                            std::optional<std::int64_t> profileId) {
  CompletionIndex fresh;
  fresh.rebuild(buildSortedHistoryEntries(history));
  return fresh.suggestions(text, 1000, profileId);
}

// Visits in a full history (new addresses, repeats, ties in count and time, two profiles), far
// past the point where the index drops the copies changed entries left behind.
TEST(CompletionIndexTest, VisitsKeepTheSameOrderAsARebuild) {
  testing::TempHome home;
  testing::VirtualEventLoop loop;
  FileQueue files(testing::inlineRunner(loop));
  SaveTracker saves(loop);
  HistoryModel history(loop, files, saves, milliseconds(400));
  Task<void> loading = history.load(300);
  loop.runUntil([&] { return loading.isReady(); });

  std::mt19937 random(7);
  std::int64_t now = 1000;
  for (int visit = 0; visit < 12000; ++visit) {
    const int site = static_cast<int>(random() % 400);
    // Same times now and then, so that ties fall to the address order.
    if (random() % 3) ++now;
    history.recordVisit("https://site" + std::to_string(site) + ".example/", now, 300,
                        static_cast<std::int64_t>(random() % 2 + 1));
    if (visit % 1500 != 0 && visit != 11999) continue;
    for (const char* text : {"site", "site1", "7.ex"}) {
      for (std::optional<std::int64_t> profile : {std::optional<std::int64_t>{}, {1}, {2}}) {
        EXPECT_EQ(history.completionIndex().suggestions(text, 1000, profile),
                  rebuiltSuggestions(history.entries(), text, profile))
            << "after visit " << visit << ", text " << text;
      }
    }
  }
  EXPECT_EQ(history.entries().size(), 300u);
  EXPECT_EQ(history.completionIndex().size(), 300u);
  history.dispose();
}

}  // namespace
}  // namespace quill
