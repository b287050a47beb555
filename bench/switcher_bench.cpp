// The page switcher over 36 tiles in 4 workspaces: from a keystroke to the updated list (the
// matching and ordering the popup shows), for every prefix of a few typed queries; median and
// maximum of each query's keystrokes over 9 rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app_harness.h"
#include "temp_home.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kSites[] = {"mail",    "calendar", "docs",     "issues",  "review",  "chat",
                              "news",    "weather",  "maps",     "wiki",    "music",   "video",
                              "shop",    "bank",     "travel",   "recipes", "forum",   "photos",
                              "notes",   "tasks",    "drive",    "status",  "metrics", "logs",
                              "deploys", "builds",   "tickets",  "people",  "payroll", "lunch",
                              "library", "radio",    "podcasts", "sports",  "stocks",  "school"};

}  // namespace

int main() {
  // Declared before the harness so that it is destroyed after it.
  quill::testing::TempHome home;
  quill::AppConfig config;
  config.layout.tiles = 9;
  quill::testing::AppHarness harness(config);
  harness.start();
  quill::TileManager& tiles = harness.app().tileManager();
  for (int i = 0; i < 36; ++i) {
    // At i = 9, 18 and 27 a workspace is added before the tile is opened, in step with the 9 tiles
    // set in the layout.
    if (i > 0 && i % 9 == 0) tiles.addWorkspace();
    const std::string site = kSites[i];
    harness.run(harness.app().browserController().openTile("https://" + site +
                                                           ".example.org/section/" + site));
    // The tile just opened is taken to be the first in tiles(), and the title event needs its id.
    const std::string tileId = tiles.tiles().front()->tileId;
    harness.host.sendEvent(
        "titleChanged",
        quill::Value::map({{"tileId", tileId}, {"text", "Team " + site + " — start"}}));
  }
  harness.settle();
  std::printf("tiles: %zu in %zu workspaces\n", tiles.allTiles().size(), tiles.workspaces().size());
  const quill::PageSwitcher& switcher = harness.app().pageSwitcher();
  // "exmpl" leaves letters out of the "example" in each address, and "zzzz" occurs in no address
  // or title, so the queries include an inexact one and one without a literal match.
  for (const std::string query : {"mail", "team deploys", "exmpl sect", "zzzz"}) {
    std::vector<double> times;
    std::size_t shown = 0;
    for (int round = 0; round < 9; ++round) {
      // "mail" gives 4 prefixes in each of 9 rounds, 36 times in all, and its median is the one at
      // index 18. The last pass uses the full query, so shown ends as its count.
      for (std::size_t length = 1; length <= query.size(); ++length) {
        const auto start = Clock::now();
        shown = switcher.entries(std::string_view(query).substr(0, length)).size();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    }
    std::sort(times.begin(), times.end());
    std::printf("\"%s\": keystroke to list median %.3f ms, max %.3f ms (%zu shown)\n",
                query.c_str(), times[times.size() / 2], times.back(), shown);
  }
  // Disposed of while the harness and the temporary home still exist.
  harness.app().dispose();
  return 0;
}
