#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "core/config/settings_loader.h"
#include "core/config/stored_url_limit.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::AppHarness;
using testing::readTextFile;
using testing::writeTextFile;

class PersistenceTest : public testing::TempHomeTest {};

std::string sessionWith(const std::string& tiles, const std::string& extra = "") {
  return R"({"activeWorkspaceId": "0", "workspaces": [{"workspaceId": "0", "layout": "split-vertical", "tiles": )" +
         tiles + "}]" + extra + "}";
}

TEST_F(PersistenceTest, RestoreReopensTheTilesInOrderWithTheFirstActive) {
  writeTextFile(
      sessionPath(),
      sessionWith(R"([{"url": "https://a/", "profileId": 2}, {"url": "https://b/"}, {}])"));
  AppHarness harness;
  harness.start();
  EXPECT_EQ(harness.tileUrls(),
            (std::vector<std::string>{"https://a/", "https://b/", "about:blank"}));
  const auto tiles = harness.app().tileManager().tiles();
  EXPECT_EQ(harness.app().tileManager().activeTileId(), tiles[0]->tileId);
  EXPECT_EQ(tiles[0]->profileId, 2);
  EXPECT_EQ(tiles[1]->profileId, 1);
  EXPECT_EQ(harness.app().layoutManager().currentLayoutName(), "split-vertical");
  EXPECT_EQ(harness.probes.probed.size(), 6u) << "both probes for every restored URL";
  const int reads = harness.fileOperations;  // the session and the history
  harness.loop.advance(milliseconds(399));
  EXPECT_EQ(harness.fileOperations, reads) << "the restore schedules one save, 400 ms later";
  harness.loop.advance(milliseconds(1));
  harness.settle();
  EXPECT_EQ(harness.fileOperations, reads + 1);
  EXPECT_EQ(
      readTextFile(sessionPath()),
      "{\n  \"activeWorkspaceId\": \"0\",\n  \"workspaces\": [\n    {\n      \"workspaceId\": "
      "\"0\",\n"
      "      \"layout\": \"split-vertical\",\n      \"tiles\": [\n        {\n          \"url\": "
      "\"https://a/\",\n"
      "          \"profileId\": 2,\n          \"stateKey\": \"" +
          tiles[0]->stateKey +
          "\"\n        },\n        {\n          \"url\": \"https://b/\",\n"
          "          \"profileId\": 1,\n          \"stateKey\": \"" +
          tiles[1]->stateKey +
          "\"\n        },\n        {\n          \"url\": \"about:blank\",\n"
          "          \"profileId\": 1,\n          \"stateKey\": \"" +
          tiles[2]->stateKey + "\"\n        }\n      ]\n    }\n  ],\n  \"barsVisible\": true\n}");
}

TEST_F(PersistenceTest, WorkspaceChoiceLayoutAndBars) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> urls;
    std::string layout;
    bool bars;
  } cases[] = {
      {"active workspace 2",
       R"({"activeWorkspaceId": 2, "workspaces": [{"workspaceId": "1", "tiles": [{"url": "https://one/"}]}, {"workspaceId": "2", "layout": "grid", "tiles": [{"url": "https://two/"}]}], "barsVisible": false})",
       {"https://two/"},
       "grid",
       false},
      {"no match takes the first",
       R"({"activeWorkspaceId": "9", "workspaces": [{"workspaceId": "1", "layout": "split-horizontal", "tiles": [{"url": "https://one/"}]}, {"workspaceId": "2"}]})",
       {"https://one/"},
       "split-horizontal",
       true},
      {"unknown layout is ignored",
       sessionWith("[]").replace(sessionWith("[]").find("split-vertical"), 14, "mosaic"),
       {},
       "grid",
       true},
      {"empty tiles keep layout and bars",
       sessionWith("[]", R"(, "barsVisible": false)"),
       {},
       "split-vertical",
       false},
      {"profile 2.7 is profile 2",
       sessionWith(R"([{"url": "https://p/", "profileId": 2.7}])"),
       {"https://p/"},
       "split-vertical",
       true},
  };
  for (const Case& c : cases) {
    writeTextFile(sessionPath(), c.file);
    AppHarness harness;
    harness.start();
    EXPECT_EQ(harness.tileUrls(), c.urls) << c.what;
    EXPECT_EQ(harness.app().layoutManager().currentLayoutName(), c.layout) << c.what;
    EXPECT_EQ(harness.app().uiVisibility().topBarVisible(), c.bars) << c.what;
    EXPECT_EQ(harness.app().uiVisibility().tileBarsVisible(), c.bars) << c.what;
    if (std::string(c.what) == "profile 2.7 is profile 2") {
      EXPECT_EQ(harness.app().tileManager().tiles()[0]->profileId, 2);
    }
  }
}

// Unparsable files move aside, to session.json.unreadable; files with nothing to lose stay.
TEST_F(PersistenceTest, MalformedSessionFilesGiveNoSessionAndAreNeverOverwritten) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string huge = R"({"workspaces": [{"tiles": [{"url": ")" + std::string(4 << 20, 'x') +
                           R"("}]}], "barsVisible": "yes"})";
  struct Case {
    const char* what;
    std::string text;
    bool keptAside;
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"blank", "  \n ", false},
      {"no workspaces", R"({"workspaces": []})", false},
      {"array", "[]", true},
      {"invalid JSON", R"({"workspaces": [)", true},
      {"bars as text", sessionWith(R"([{"url": "https://a/"}])", R"(, "barsVisible": "false")"),
       true},
      {"profile as text", sessionWith(R"([{"url": "https://a/", "profileId": "2"}])"), true},
      {"nested 100000 deep", deep, true},
      {"huge string and a bad flag", huge, true},
  };
  const std::string copy = sessionPath() + ".unreadable";
  for (const Case& c : cases) {
    std::filesystem::remove(copy);
    writeTextFile(sessionPath(), c.text);
    AppHarness harness;
    harness.start();
    EXPECT_EQ(harness.app().tileManager().count(), 0u) << c.what;
    harness.loop.advance(milliseconds(1000));
    EXPECT_EQ(readTextFile(c.keptAside ? copy : sessionPath()), c.text) << c.what;
    EXPECT_EQ(std::filesystem::exists(copy), c.keptAside) << c.what;
  }
}

TEST_F(PersistenceTest, SessionLargerThanTheMaximumFillsTheWorkspaceAndKeepsTheRestInAnother) {
  writeTextFile(
      sessionPath(),
      sessionWith(
          R"([{"url": "https://1/"}, {"url": "https://2/"}, {"url": "https://3/"}, {"url": "https://4/"}, {"url": "https://5/"}, {"url": "https://6/"}])"));
  AppConfig config;
  config.layout.tiles = 4;
  AppHarness harness(config);
  harness.start();
  harness.loop.advance(milliseconds(400));
  harness.settle();
  const TileManager& tiles = harness.app().tileManager();
  EXPECT_EQ(tiles.count(), 4u);
  ASSERT_EQ(tiles.workspaces().size(), 2u);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 0u);
  ASSERT_EQ(tiles.workspaces()[1].tiles.size(), 2u);
  EXPECT_EQ(tiles.workspaces()[1].tiles[0]->url, "https://5/");
  EXPECT_EQ(harness.host.webViews().size(), 4u) << "the other workspace's when it is shown";
  harness.app().tileManager().switchToWorkspace(1);
  harness.settle();
  EXPECT_EQ(harness.host.webViews().size(), 6u);
  harness.app().tileManager().switchToWorkspace(0);
  for (const auto& [tileId, profile] : harness.host.webViews())
    EXPECT_TRUE(tiles.findTile(tileId)) << "no web view without a tile";
  EXPECT_EQ(harness.tileUrls().front(), "https://1/");
}

TEST_F(PersistenceTest, HiddenBarsAreSavedAndHideBothBarsAtTheNextStart) {
  {
    AppHarness harness;
    harness.start();
    harness.run(harness.app().browserController().openTile("https://a/"));
    harness.app().uiVisibility().hideBars();
    harness.run(harness.app().session().onExitRequested());
  }
  AppHarness next;
  next.start();
  EXPECT_FALSE(next.app().uiVisibility().topBarVisible());
  EXPECT_FALSE(next.app().uiVisibility().tileBarsVisible());
  EXPECT_EQ(next.tileUrls(), std::vector<std::string>{"https://a/"});
}

TEST_F(PersistenceTest, FileQueueRunsSavesInOrderAndADeleteDropsQueuedSaves) {
  testing::VirtualEventLoop loop;
  int runs = 0;
  FileQueue files(testing::inlineRunner(loop, &runs));
  const std::string path = tempHome.home() + "/q/file.json";
  Task<void> first = files.write(path, "1");
  Task<void> second = files.write(path, "2");
  Task<void> third = files.write(path, "3");  // replaces the queued "2"
  EXPECT_EQ(runs, 1);
  loop.runPending();
  EXPECT_TRUE(first.isReady() && second.isReady() && third.isReady());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(readTextFile(path), "3");

  Task<void> inFlight = files.write(path, "4");
  Task<void> queued = files.write(path, "5");
  Task<void> removing = files.remove(path);
  loop.runPending();
  EXPECT_TRUE(queued.isReady() && removing.isReady());
  EXPECT_FALSE(std::filesystem::exists(path)) << "the queued save did not bring the file back";
  EXPECT_EQ(runs, 4);
}

TEST_F(PersistenceTest, FileQueueIsIdleOnlyOnceNoFileHasWorkRunningOrQueued) {
  testing::VirtualEventLoop loop;
  FileQueue files(testing::inlineRunner(loop));
  Task<void> idleAtOnce = files.whenIdle();
  EXPECT_TRUE(idleAtOnce.isReady()) << "nothing to wait for";
  const std::string first = tempHome.home() + "/q/first.json";
  const std::string second = tempHome.home() + "/q/second.json";
  Task<void> writing = files.write(first, "1");
  Task<void> queuedBehind = files.write(first, "2");
  Task<void> other = files.write(second, "x");
  Task<void> idle = files.whenIdle();
  Task<void> alsoIdle = files.whenIdle();
  // Each turn ends one operation; the queue is idle only after the last of them.
  ASSERT_TRUE(loop.runNext());
  EXPECT_TRUE(writing.isReady());
  EXPECT_FALSE(idle.isReady());
  ASSERT_TRUE(loop.runNext());
  EXPECT_FALSE(idle.isReady()) << "the write queued behind the first is still running";
  loop.runPending();
  EXPECT_TRUE(queuedBehind.isReady() && other.isReady());
  EXPECT_TRUE(idle.isReady() && alsoIdle.isReady());
  EXPECT_EQ(readTextFile(first), "2");
}

TEST_F(PersistenceTest, HistoryKeysAreNormalised) {
  struct Case {
    const char* url;
    const char* key;
  } cases[] = {
      {"https://example.com/a#top", "https://example.com/a"},
      {"HTTPS://Example.COM/x", "https://example.com/x"},
      {"https://example.com:443/a/../b", "https://example.com/b"},
      {"https://example.com/", "https://example.com/"},
      {"https://example.com", "https://example.com"},
      {"https://user:secret@example.com/", "https://user:***@example.com/"},
      {"  https://example.com/#  ", "https://example.com/"},
      {"   ", ""},
      {"not a url%zz", "not a url%zz"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizeHistoryUrl(c.url), c.key) << c.url;
}

TEST_F(PersistenceTest, RecordingCountsTrimsByAgeAndSortsForCompletion) {
  AppConfig config;
  config.history.maxEntries = 3;
  AppHarness harness(config);
  harness.start();
  BrowserAppState& app = harness.app();
  app.history().recordVisit("https://example.com/a#top", 1);
  app.history().recordVisit("https://example.com/a", 1);
  app.history().recordVisit("about:blank", 1);
  app.history().recordVisit(" ", 1);
  ASSERT_EQ(app.history().entries().size(), 1u);
  EXPECT_EQ(app.history().entries().entries()[0].count, 2);
  harness.loop.advance(milliseconds(10));
  app.history().recordVisit("https://b/", 1);
  harness.loop.advance(milliseconds(10));
  app.history().recordVisit("https://c/", 1);
  harness.loop.advance(milliseconds(10));
  app.history().recordVisit("https://d/", 1);  // the oldest, /a with two visits, goes
  std::vector<std::string> sorted;
  for (const auto& entry : app.history().sortedEntries()) sorted.push_back(entry.url);
  EXPECT_EQ(sorted, (std::vector<std::string>{"https://d/", "https://c/", "https://b/"}));
}

TEST(HistoryLimit, DropsTheOldestEqualTimesByAddressAndKeepsEveryLookupRight) {
  HistoryData history;
  for (const auto& [url, time] :
       std::vector<std::pair<std::string, std::int64_t>>{{"https://e/", 5},
                                                         {"https://b/", 1},
                                                         {"https://a/", 1},
                                                         {"https://d/", 4},
                                                         {"https://c/", 2}})
    history.put({url, 1, time});
  EXPECT_TRUE(enforceHistoryLimit(history, 3));
  std::vector<std::string> left;
  for (const HistoryEntry& entry : history.entries()) left.push_back(entry.url);
  EXPECT_EQ(left, (std::vector<std::string>{"https://e/", "https://d/", "https://c/"}))
      << "order kept";
  for (const std::string& url : left) {
    const HistoryEntry* found = history.find(url);
    ASSERT_NE(found, nullptr) << url;
    EXPECT_EQ(found->url, url);
  }
  EXPECT_EQ(history.find("https://a/"), nullptr);
  history.put({"https://c/", 7, 9});  // in place, found through the corrected position
  EXPECT_EQ(history.size(), 3u);
  EXPECT_EQ(history.entries()[2].count, 7);
  EXPECT_FALSE(enforceHistoryLimit(history, 3));
}

TEST(HistoryBudget, DropsTheLongestAddressesFirstTheOldestOfEqualOnesAndKeepsLookupsRight) {
  auto url = [](char name, std::size_t length) {
    return "https://" + std::string(1, name) + "/" + std::string(length, 'x');
  };
  // Two short entries, then long ones of three sizes; of the equal ones "l" is the oldest.
  HistoryData full;
  full.put({url('a', 10), 1, 1, std::nullopt});
  full.put({url('k', 3000), 1, 5, std::nullopt});
  full.put({url('l', 3000), 1, 2, std::nullopt});
  for (char name = 'm'; name <= 'z'; ++name) full.put({url(name, 2000), 1, 3, std::nullopt});
  full.put({url('b', 10), 1, 9, std::nullopt});
  full.put({url('j', 5000), 1, 4, std::nullopt});
  struct Case {
    const char* what;
    std::size_t budget;
    std::size_t removedCount;
    // The first ones removed, in order.
    std::vector<std::string> removedFirst;
  } cases[] = {
      {"within", full.formattedBytes(), 0, {}},
      {"one removal", full.formattedBytes() - 1, 1, {url('j', 5000)}},
      {"equal sizes, the oldest first",
       full.formattedBytes() - formattedHistoryEntryBytes(url('j', 5000)) - 1,
       2,
       {url('j', 5000), url('l', 3000)}},
      {"all long ones, by ordering them",
       formattedHistoryEntryBytes(url('a', 10)) + formattedHistoryEntryBytes(url('b', 10)),
       full.size() - 2,
       {url('j', 5000), url('l', 3000), url('k', 3000)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryData history = full;
    std::vector<std::string> removed;
    for (const HistoryEntry& entry : dropLargestBeyond(history, c.budget))
      removed.push_back(entry.url);
    EXPECT_LE(history.formattedBytes(), c.budget);
    ASSERT_EQ(removed.size(), c.removedCount);
    EXPECT_TRUE(std::equal(c.removedFirst.begin(), c.removedFirst.end(), removed.begin()));
    std::size_t bytes = 0;
    for (const HistoryEntry& entry : history.entries()) {
      bytes += formattedHistoryEntryBytes(entry.url);
      ASSERT_NE(history.find(entry.url), nullptr) << entry.url.substr(0, 10);
    }
    EXPECT_EQ(bytes, history.formattedBytes());
    for (const std::string& gone : removed) EXPECT_EQ(history.find(gone), nullptr);
  }
  HistoryData shortOnly = full;
  dropLargestBeyond(shortOnly, formattedHistoryEntryBytes(url('a', 10)) * 2);
  std::vector<std::string> left;
  for (const HistoryEntry& entry : shortOnly.entries()) left.push_back(entry.url);
  EXPECT_EQ(left, (std::vector<std::string>{url('a', 10), url('b', 10)})) << "order kept";
}

TEST(HistoryBudget, TheEstimateIsNeverBelowTheFileWritten) {
  HistoryData history;
  history.put(
      {"https://plain.example/a?b=c", 123456, 1767225600000, std::vector<std::int64_t>{1, 2}});
  history.put({"https://quote.example/\"\\\x01", 1, 1, std::nullopt});
  history.put({"https://bytes.example/\xff\xfe\xc3\xa9", 1, 1, std::vector<std::int64_t>{7}});
  for (const HistoryEntry& entry : history.entries()) {
    HistoryData one;
    one.put(entry);
    const std::size_t frame = formatJson(HistoryData().toJson()).size();
    EXPECT_GE(one.formattedBytes(), formatJson(one.toJson()).size() - frame)
        << entry.url.substr(0, 22);
  }
}

TEST_F(PersistenceTest, CompletionOrderComparesCountTimeThenUtf16) {
  HistoryData history;
  history.put({"b", 5, 100});
  history.put({"a", 5, 100});
  history.put({"seven", 7, 50});
  history.put({"late", 5, 200});
  history.put({"\xF0\x9F\x98\x80", 1, 1});  // U+1F600, a surrogate pair in UTF-16
  history.put({"\xEF\xBD\x81", 1, 1});      // U+FF41, above the surrogates
  std::vector<std::string> urls;
  for (const auto& entry : buildSortedHistoryEntries(history)) urls.push_back(entry.url);
  EXPECT_EQ(urls, (std::vector<std::string>{"seven", "late", "a", "b", "\xF0\x9F\x98\x80",
                                            "\xEF\xBD\x81"}));
}

TEST_F(PersistenceTest, TenVisitsWithin400MsWriteOnce) {
  AppHarness harness;
  harness.start();
  const int reads = harness.fileOperations;
  for (int i = 0; i < 10; ++i) {
    harness.app().history().recordVisit("https://site/" + std::to_string(i), 1);
    harness.loop.advance(milliseconds(30));
  }
  EXPECT_EQ(harness.fileOperations, reads);
  harness.loop.advance(milliseconds(369));
  EXPECT_EQ(harness.fileOperations, reads);
  harness.loop.advance(milliseconds(1));
  harness.settle();
  EXPECT_EQ(harness.fileOperations, reads + 1);
  EXPECT_EQ(readTextFile(historyPath())
                .rfind("{\n  \"entries\": [\n    {\n      \"url\": \"https://site/0\",\n      "
                       "\"count\": 1,\n      \"lastVisited\": ",
                       0),
            0u);
}

TEST_F(PersistenceTest, HistoryFileReadingRules) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<HistoryEntry> expected;
  } cases[] = {
      {"skips non-objects and empty urls",
       R"({"entries": [1, {"url": "https://a/", "count": 2, "lastVisited": 7}, {"url": ""}, {"count": 3}]})",
       {{"https://a/", 2, 7}}},
      {"a later duplicate keeps the first position",
       R"({"entries": [{"url": "https://a/", "count": 1}, {"url": "https://b/"}, {"url": "https://a/", "count": 9, "lastVisited": 1e300}]})",
       {{"https://a/", 9, std::numeric_limits<std::int64_t>::max()}, {"https://b/", 0, 0}}},
      {"count as text empties the history",
       R"({"entries": [{"url": "https://a/", "count": "2"}]})",
       {}},
      {"entries not an array", R"({"entries": {}})", {}},
      {"not JSON", "{", {}},
      {"nested too deep", std::string(5000, '[') + std::string(5000, ']'), {}},
  };
  for (const Case& c : cases) {
    writeTextFile(historyPath(), c.file);
    testing::VirtualEventLoop loop;
    FileQueue files(testing::inlineRunner(loop));
    Task<HistoryData> loading = loadHistory(files);
    loop.runUntil([&] { return loading.isReady(); });
    const auto& entries = loading.get().entries();
    EXPECT_EQ(std::vector<HistoryEntry>(entries.begin(), entries.end()), c.expected) << c.what;
  }
}

TEST_F(PersistenceTest, EarlyVisitDoesNotOverwriteTheHistoryFileAndCountsOnceItIsLoaded) {
  const std::string stored =
      R"({"entries": [{"url": "https://old/", "count": 4, "lastVisited": 1}]})";
  writeTextFile(historyPath(), stored);
  AppHarness harness;
  // Start without letting the loop turn: the load is still reading when the visit comes.
  BrowserAppState& app = harness.startUnsettled();
  app.history().recordVisit("https://early/", 1);
  EXPECT_EQ(app.history().completionIndex().suggestions("early"),
            std::vector<std::string>{"https://early/"})
      << "completion offers what there is so far";
  harness.loop.advance(milliseconds(1000));
  harness.settle();
  // The file's history is never replaced by the early visit alone: the visit counts on top of
  // it once it is read.
  std::vector<std::string> saved;
  const HistoryData file = parseHistoryText(readTextFile(historyPath()));
  for (const HistoryEntry& entry : file.entries()) saved.push_back(entry.url);
  EXPECT_EQ(saved, (std::vector<std::string>{"https://old/", "https://early/"}));
  ASSERT_EQ(app.history().entries().size(), 2u);
  EXPECT_EQ(app.history().entries().entries()[0].url, "https://old/");
  EXPECT_EQ(app.history().entries().entries()[1].url, "https://early/");
  EXPECT_EQ(app.history().entries().entries()[1].count, 1);
  app.dispose();
}

TEST_F(PersistenceTest, AClearWhileTheStartUpReadIsPendingWinsAndSavingResumes) {
  struct Case {
    const char* what;
    std::function<Task<void>(BrowserAppState&)> clear;
  } cases[] = {
      {"reset all data", [](BrowserAppState& app) { return app.dataReset().run(); }},
      {"clear history", [](BrowserAppState& app) { return app.history().clear(); }},
  };
  for (const Case& c : cases) {
    writeTextFile(historyPath(),
                  R"({"entries": [{"url": "https://old/", "count": 4, "lastVisited": 1}]})");
    AppHarness harness;
    BrowserAppState& app = harness.startUnsettled();  // the history read is now in flight
    Task<void> clearing = c.clear(app);
    harness.loop.runUntil([&] { return clearing.isReady(); });
    clearing.get();
    harness.settle();
    EXPECT_TRUE(app.history().entries().empty())
        << c.what << ": the old history does not come back";
    app.history().recordVisit("https://new/", 1);
    harness.loop.advance(milliseconds(400));
    harness.settle();
    ASSERT_TRUE(std::filesystem::exists(historyPath())) << c.what << ": saving resumed";
    const HistoryData saved = parseHistoryText(readTextFile(historyPath()));
    ASSERT_EQ(saved.size(), 1u) << c.what;
    EXPECT_EQ(saved.entries()[0].url, "https://new/") << c.what;
    app.dispose();
  }
}

TEST_F(PersistenceTest, SessionAndHistoryFilesThatAreFifosDoNotHangTheStart) {
  std::filesystem::create_directories(settingsDirectory());
  for (const std::string& path : {sessionPath(), historyPath()})
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  testing::LogCapture log;
  AppHarness harness;
  harness.start();
  EXPECT_TRUE(harness.app().history().entries().empty());
  EXPECT_TRUE(harness.app().session().restoreStarted());
  std::vector<std::string> refusals;
  for (const std::string& line : log.lines())
    if (line.find("is not a regular file") != std::string::npos)
      refusals.push_back(line.substr(0, line.find(' ')));
  std::sort(refusals.begin(), refusals.end());
  EXPECT_EQ(refusals, (std::vector<std::string>{"[History]", "[Session]"}));
}

TEST_F(PersistenceTest, OverlongAddressesReachNeitherHistoryNorTheSession) {
  AppHarness harness;
  harness.start();
  const std::string overlong = "https://long.example/?" + std::string(kMaxStoredUrlLength, 'a');
  harness.run(harness.app().browserController().openTile("https://short.example/"));
  harness.run(harness.app().browserController().openTile(overlong));
  harness.app().history().recordVisit(overlong, 1);
  harness.app().history().recordVisit("https://short.example/", 1);
  harness.loop.advance(milliseconds(400));
  harness.settle();
  const auto history = parseHistoryText(readTextFile(historyPath()));
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history.entries()[0].url, "https://short.example/");
  const auto session = parseSessionText(readTextFile(sessionPath()));
  ASSERT_TRUE(session);
  ASSERT_EQ(session->workspaces[0].tiles.size(), 1u);
  EXPECT_EQ(session->workspaces[0].tiles[0].url, "https://short.example/");
  // Its address field shows the beginning only.
  bool shownCut = false;
  for (const std::string& id : harness.tileIds()) {
    const std::string text = harness.app().pageStates().addressField(id)->text();
    if (text.rfind("https://long.example/?aaa", 0) != 0) continue;
    shownCut = text.size() < overlong.size() / 16 && text.ends_with("\u2026");
  }
  EXPECT_TRUE(shownCut);
}

// A page that reloads itself with ever new giant addresses: the history written stays readable
// at the next start, and what the user visited meanwhile is kept.
TEST_F(PersistenceTest, AFloodOfGiantAddressesLeavesAHistoryFileThatLoadsWithTheOrdinaryEntries) {
  AppConfig config;
  config.history.maxEntries = 5000;
  auto ordinary = [](int i) { return "https://site.example/page/" + std::to_string(i); };
  auto giant = [](int i, std::size_t length) {
    std::string url = "https://flood.example/?n=" + std::to_string(i) + "&";
    return url + std::string(length - url.size(), 'a');
  };
  // Addresses at the length limit, a quarter more than the file's budget holds.
  const int floodSize = static_cast<int>(kMaxHistoryFileBytes / kMaxHistoryUrlLength * 5 / 4);
  testing::LogCapture log;
  {
    AppHarness harness(config);
    harness.start();
    for (int i = 0; i < floodSize; ++i) {
      if (i % 20 == 0) harness.app().history().recordVisit(ordinary(i / 20), 1);
      harness.app().history().recordVisit(giant(i, kMaxHistoryUrlLength), 1);
      if (i % 100 == 0) harness.app().history().recordVisit(giant(i, 1900 * 1000), 1);
    }
    harness.loop.advance(milliseconds(400));
    harness.settle();
    EXPECT_LE(harness.app().history().entries().formattedBytes(), kMaxHistoryFileBytes);
  }
  const std::string file = readTextFile(historyPath());
  EXPECT_LE(file.size(), kMaxHistoryFileBytes);
  EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                          [](const std::string& line) {
                            return line.starts_with("[History] Not recording an address of ");
                          }),
            1);
  EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const std::string& line) {
    return line.starts_with("[History] Left out the ") && line.ends_with(" MiB");
  }));

  AppHarness restarted(config);
  restarted.start();
  const HistoryData& loaded = restarted.app().history().entries();
  const int ordinaryCount = (floodSize + 19) / 20;
  int floodKept = 0;
  for (const HistoryEntry& entry : loaded.entries()) {
    EXPECT_LE(entry.url.size(), kMaxHistoryUrlLength);
    if (entry.url.starts_with("https://flood.example/")) ++floodKept;
  }
  std::set<std::string> urls;
  for (const HistoryEntry& entry : loaded.entries()) urls.insert(entry.url);
  for (int i = 0; i < ordinaryCount; ++i) EXPECT_TRUE(urls.count(ordinary(i))) << ordinary(i);
  EXPECT_EQ(static_cast<int>(loaded.size()), ordinaryCount + floodKept);
  EXPECT_GT(floodKept, 0) << "only what is beyond the budget goes";
}

// The history file of an earlier version may hold more than this one keeps.
TEST_F(PersistenceTest, AnOversizedHistoryFileOfBeforeIsCutToTheBudgetAndRewritten) {
  std::string entries;
  for (int i = 0; i < 600; ++i)
    entries += R"({"url": "https://flood.example/)" + std::to_string(i) + "/" +
               std::string(60 * 1000, 'a') + R"(", "count": 1, "lastVisited": 1},)";
  entries += R"({"url": "https://too.long.example/)" + std::string(kMaxHistoryUrlLength, 'a') +
             R"(", "count": 9, "lastVisited": 2},)";
  entries += R"({"url": "https://ordinary.example/", "count": 3, "lastVisited": 3})";
  writeTextFile(historyPath(), R"({"entries": [)" + entries + "]}");
  ASSERT_GT(std::filesystem::file_size(historyPath()), kMaxHistoryFileBytes);
  AppConfig config;
  config.history.maxEntries = 5000;
  AppHarness harness(config);
  harness.start();
  const HistoryData& loaded = harness.app().history().entries();
  EXPECT_LE(loaded.formattedBytes(), kMaxHistoryFileBytes);
  ASSERT_FALSE(loaded.empty());
  EXPECT_EQ(loaded.entries().back().url, "https://ordinary.example/");
  EXPECT_TRUE(
      std::none_of(loaded.entries().begin(), loaded.entries().end(), [](const HistoryEntry& entry) {
        return entry.url.starts_with("https://too.long.example/");
      }));
  harness.loop.advance(milliseconds(400));
  harness.settle();
  const HistoryData rewritten = parseHistoryText(readTextFile(historyPath()));
  EXPECT_EQ(rewritten.size(), loaded.size());
  EXPECT_LE(std::filesystem::file_size(historyPath()), kMaxHistoryFileBytes);
}

TEST_F(PersistenceTest, TilesWithGiantAddressesLeaveASessionFileThatLoads) {
  AppConfig config;
  config.layout.tiles = 16;
  auto giant = [](int i) {
    std::string url = "https://flood.example/?tile=" + std::to_string(i) + "&";
    return url + std::string(1900 * 1000 - url.size(), 'a');
  };
  testing::LogCapture log;
  {
    AppHarness harness(config);
    harness.start();
    harness.run(harness.app().browserController().openTile("https://first.example/"));
    for (int i = 0; i < 12; ++i) harness.run(harness.app().browserController().openTile(giant(i)));
    harness.run(harness.app().browserController().openTile("https://last.example/"));
    harness.loop.advance(milliseconds(400));
    harness.settle();
    harness.app().dispose();
  }
  EXPECT_LE(std::filesystem::file_size(sessionPath()), kMaxSessionUrlBytes + 64 * 1024);
  EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const std::string& line) {
    return line == "[Session] Left out 4 tiles whose addresses are too long to keep";
  }));
  AppHarness restarted(config);
  restarted.start();
  const std::vector<std::string> urls = restarted.tileUrls();
  ASSERT_EQ(urls.size(), 14u - 4u);
  EXPECT_EQ(urls.front(), "https://last.example/");
  EXPECT_EQ(urls.back(), "https://first.example/");
}

// Earlier versions kept the cancelled-login page under an address of its own.
TEST_F(PersistenceTest, TheBrowsersOwnPagesReachNoFileAndFilesOfBeforeLoseThem) {
  writeTextFile(historyPath(), R"({"entries": [
    {"url": "about:auth-cancelled", "count": 9, "lastVisited": 9},
    {"url": "https://kept.example/", "count": 1, "lastVisited": 1}]})");
  writeTextFile(sessionPath(), sessionWith(R"([{"url": "about:auth-cancelled", "profileId": 2},
                                               {"url": "https://kept.example/"}])"));
  AppHarness harness;
  harness.start();
  EXPECT_EQ(harness.tileUrls(), (std::vector<std::string>{"about:blank", "https://kept.example/"}));
  EXPECT_EQ(harness.app().tileManager().tiles().at(0)->profileId, 2) << "the tile stays";
  const std::string tileId = harness.tileIds().at(1);
  EXPECT_TRUE(harness.app().history().suggestionsFor(tileId, "about").empty());
  for (const char* url : {"about:auth-cancelled", "About:Srcdoc", "https://visited.example/"})
    harness.app().history().recordVisit(url, 1);
  // A tile of the browser's own page is saved as a blank tile.
  harness.host.sendEvent(
      "navigationEvent",
      Value::map({{"tileId", tileId}, {"url", "about:auth-cancelled"}, {"state", "commit"}}));
  harness.settle();
  ASSERT_EQ(harness.app().tileManager().findTile(tileId)->url, "about:auth-cancelled");
  harness.loop.advance(milliseconds(400));
  harness.settle();
  std::vector<std::string> history;
  const HistoryData written = parseHistoryText(readTextFile(historyPath()));
  for (const HistoryEntry& entry : written.entries()) history.push_back(entry.url);
  EXPECT_EQ(history,
            (std::vector<std::string>{"https://kept.example/", "https://visited.example/"}));
  const auto session = parseSessionText(readTextFile(sessionPath()));
  ASSERT_TRUE(session);
  std::vector<std::string> saved;
  for (const SessionTile& tile : session->workspaces.at(0).tiles) saved.push_back(tile.url);
  EXPECT_EQ(saved, (std::vector<std::string>{"about:blank", "about:blank"}));
  EXPECT_EQ(readTextFile(sessionPath()).find("about:auth"), std::string::npos);
}

TEST_F(PersistenceTest, AfterARestoreTheFocusIsInTheFirstTileItsPageOrItsBlankField) {
  struct Case {
    const char* tiles;
    bool firstFocused;
    bool firstPageFocused;
  } cases[] = {
      {R"([{"url": "https://a/"}, {}, {"url": "https://b/"}])", false, true},
      {R"([{}, {"url": "https://a/"}, {}])", true, false},
  };
  for (const Case& c : cases) {
    writeTextFile(sessionPath(), sessionWith(c.tiles));
    AppHarness harness;
    harness.start();
    harness.drawFrame();
    const auto ids = harness.tileIds();
    ASSERT_EQ(ids.size(), 3u) << c.tiles;
    EXPECT_EQ(harness.app().tileManager().activeTileId(), ids[0]) << c.tiles;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(harness.app().pageStates().addressField(ids[i])->hasFocus(),
                i == 0 && c.firstFocused)
          << c.tiles << " tile " << i;
    }
    EXPECT_EQ(harness.pageFocus,
              c.firstPageFocused ? std::vector<std::string>{ids[0]} : std::vector<std::string>{})
        << c.tiles;
  }
}

TEST_F(PersistenceTest, ClearingHistoryRemovesTheFileAndAPendingSave) {
  AppHarness harness;
  harness.start();
  harness.app().history().recordVisit("https://a/", 1);
  harness.loop.advance(milliseconds(400));
  harness.settle();
  ASSERT_TRUE(std::filesystem::exists(historyPath()));
  harness.app().history().recordVisit("https://b/", 1);
  harness.run(harness.app().history().clear());
  harness.loop.advance(milliseconds(1000));
  EXPECT_FALSE(std::filesystem::exists(historyPath()));
  EXPECT_TRUE(harness.app().history().sortedEntries().empty());
}

}  // namespace
}  // namespace quill
