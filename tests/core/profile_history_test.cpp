#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_harness.h"
#include "base/utils/json.h"
#include "core/config/history_store.h"
#include "core/config/session_store.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::AppHarness;
using testing::readTextFile;
using testing::writeTextFile;
using Urls = std::vector<std::string>;

AppConfig threeProfiles(bool shared = false) {
  AppConfig config;
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}, {3, "Bank", "#E53935"}};
  config.history.shareAcrossProfiles = shared;
  return config;
}

// A history as the previous version wrote it (no profiles), then visits by profiles 1 and 2.
class ProfileHistoryTest : public testing::TempHomeTest {
 protected:
  void start(AppConfig config) {
    writeTextFile(historyPath(), R"({"entries": [{"url": "https://old.example/", "count": 9,
                                     "lastVisited": 1}]})");
    harness = std::make_unique<AppHarness>(std::move(config));
    harness->start();
    for (std::int64_t profile : {1, 2, 3}) {
      harness->run(harness->app().browserController().openTile("about:blank", profile));
      tileOf[profile] = harness->app().tileManager().tiles().front()->tileId;
    }
    harness->app().history().recordVisit("https://bank.one.example/", 1);
    harness->app().history().recordVisit("https://both.example/", 1);
    harness->app().history().recordVisit("https://work.two.example/", 2);
    harness->app().history().recordVisit("https://both.example/", 2);
  }
  Urls offered(std::int64_t profile, const std::string& text = "example") {
    return harness->app().history().suggestionsFor(tileOf.at(profile), text);
  }
  std::unique_ptr<AppHarness> harness;
  std::map<std::int64_t, std::string> tileOf;
};

TEST_F(ProfileHistoryTest, CompletionOffersATilesOwnProfilesAddressesUnlessShared) {
  struct Case {
    const char* what;
    bool shared;
    std::int64_t profile;
    Urls urls;
  } cases[] = {
      {"profile 1",
       false,
       1,
       {"https://old.example/", "https://both.example/", "https://bank.one.example/"}},
      {"profile 2",
       false,
       2,
       {"https://old.example/", "https://both.example/", "https://work.two.example/"}},
      {"a profile that visited nothing sees only entries of before",
       false,
       3,
       {"https://old.example/"}},
      {"shared",
       true,
       3,
       {"https://old.example/", "https://both.example/", "https://bank.one.example/",
        "https://work.two.example/"}},
  };
  for (const Case& c : cases) {
    start(threeProfiles(c.shared));
    EXPECT_EQ(offered(c.profile), c.urls) << c.what;
  }
  start(threeProfiles());
  EXPECT_EQ(offered(2, "ONE"), Urls{}) << "profile 1's address is not offered in profile 2";
  EXPECT_EQ(offered(1, "ONE"), Urls{"https://bank.one.example/"});
  const HistoryEntry* both = &harness->app().history().entries().entries().at(2);
  EXPECT_EQ(both->url, "https://both.example/");
  EXPECT_EQ(both->count, 2) << "one entry counts the visits of every profile";
}

TEST_F(ProfileHistoryTest, APagesTitleIsKeptWithItsVisitAndTheFileReadsBackInTheOlderForm) {
  start(threeProfiles());
  // The title comes before the load finishes in one tile, after it in the other.
  const std::string tile = tileOf.at(2);
  harness->host.sendNavigationEvent(tile, "https://titled.example/page#part", "commit");
  harness->host.sendEvent("titleChanged",
                          Value::map({{"tileId", tile}, {"title", " The \n page "}}));
  harness->host.sendNavigationEvent(tile, "https://titled.example/page#part", "finish");
  const std::string other = tileOf.at(1);
  harness->host.sendNavigationEvent(other, "https://later.example/", "commit");
  harness->host.sendNavigationEvent(other, "https://later.example/", "finish");
  harness->host.sendEvent("titleChanged", Value::map({{"tileId", other}, {"title", "Later"}}));
  harness->settle();
  harness->loop.advance(BrowserAppState::kSaveDelay);
  harness->settle();
  const std::string text = readTextFile(historyPath());
  HistoryData saved = parseHistoryText(text);
  ASSERT_NE(saved.find("https://titled.example/page"), nullptr) << text;
  EXPECT_EQ(saved.find("https://titled.example/page")->title, "The page");
  ASSERT_NE(saved.find("https://later.example/"), nullptr) << text;
  EXPECT_EQ(saved.find("https://later.example/")->title, "Later");
  EXPECT_EQ(saved.find("https://old.example/")->title, "") << "an older entry has none";
  EXPECT_EQ(text.find("\"title\": \"\""), std::string::npos) << "no empty titles are written";

  // Each change of title is counted in the file's size and taken away with the entry.
  HistoryData history;
  history.put({"https://a.example/", 1, 1, std::nullopt, std::string(500, 't')});
  EXPECT_EQ(history.find("https://a.example/")->title.size(), kMaxHistoryTitleBytes);
  EXPECT_TRUE(history.setTitle("https://a.example/", "Short"));
  EXPECT_FALSE(history.setTitle("https://a.example/", "Short"));
  EXPECT_FALSE(history.setTitle("https://none.example/", "Short"));
  EXPECT_EQ(history.formattedBytes(),
            formattedHistoryEntryBytes(*history.find("https://a.example/")));
  EXPECT_GE(history.formattedBytes(), formatJson(history.toJson()).size());
  history.remove("https://a.example/");
  EXPECT_EQ(history.formattedBytes(), 0u);
}

TEST_F(ProfileHistoryTest, ClearingOneProfilesHistoryLeavesTheOthers) {
  start(threeProfiles());
  harness->run(harness->app().history().clear(1));
  EXPECT_EQ(offered(1), Urls{});
  EXPECT_EQ(offered(2),
            (Urls{"https://old.example/", "https://both.example/", "https://work.two.example/"}));
  EXPECT_EQ(offered(3), Urls{"https://old.example/"});
  harness->loop.advance(BrowserAppState::kSaveDelay);
  harness->settle();
  HistoryData saved = parseHistoryText(readTextFile(historyPath()));
  ASSERT_NE(saved.find("https://old.example/"), nullptr);
  EXPECT_EQ(saved.entries()[0].profiles, (std::vector<std::int64_t>{2, 3}))
      << "an entry of before is kept for the others by name";
  EXPECT_EQ(saved.find("https://bank.one.example/"), nullptr);

  harness->run(harness->app().history().clear(std::nullopt));
  EXPECT_EQ(offered(2), Urls{});
  EXPECT_FALSE(std::filesystem::exists(historyPath()));
}

TEST_F(ProfileHistoryTest, AnAddressOnlyARemovedProfileVisitedGoesWithIt) {
  start(threeProfiles());
  AppConfig withoutPersonal = threeProfiles();
  withoutPersonal.profiles.erase(withoutPersonal.profiles.begin());
  harness->run(harness->app().applyConfig(withoutPersonal));
  Urls left;
  for (const HistoryEntry& entry : harness->app().history().entries().entries())
    left.push_back(entry.url);
  EXPECT_EQ(left,
            (Urls{"https://old.example/", "https://both.example/", "https://work.two.example/"}));
  EXPECT_EQ(harness->app().history().entries().entries()[1].profiles,
            (std::vector<std::int64_t>{2}));
}

// A list is read sorted and without duplicates, and elements that are not numbers are skipped. An
// empty list or a value of another type reads like a missing key, and 1e300 is capped at the
// largest 64-bit integer.
TEST(ProfileHistoryFile, ProfilesAreAnAddedKeyThatNeverMakesAFileUnreadable) {
  struct Case {
    const char* profiles;
    std::optional<std::vector<std::int64_t>> read;
  } cases[] = {
      {"", std::nullopt},
      {R"(, "profiles": [2, 1, 2])", std::vector<std::int64_t>{1, 2}},
      {R"(, "profiles": ["x", 3, null])", std::vector<std::int64_t>{3}},
      {R"(, "profiles": [])", std::nullopt},
      {R"(, "profiles": "work")", std::nullopt},
      {R"(, "profiles": [1e300])", std::vector<std::int64_t>{INT64_MAX}},
  };
  for (const Case& c : cases) {
    // The case's text lands between two other keys, so a bad value must not disturb the count
    // before it or the unknown key after it.
    const std::string text = std::string(R"({"entries": [{"url": "https://a/", "count": 2, )") +
                             R"("lastVisited": 5)" + c.profiles + R"(, "future": {"x": 1}}]})";
    const HistoryData history = parseHistoryText(text);
    ASSERT_EQ(history.size(), 1u) << c.profiles;
    EXPECT_EQ(history.entries()[0].count, 2) << c.profiles;
    EXPECT_EQ(history.entries()[0].profiles, c.read) << c.profiles;
  }
  HistoryData history;
  history.put({"https://old/", 1, 1});
  history.put({"https://new/", 1, 2, std::vector<std::int64_t>{1, 4}});
  EXPECT_EQ(formatJson(history.toJson()),
            "{\n  \"entries\": [\n    {\n      \"url\": \"https://old/\",\n      \"count\": 1,\n"
            "      \"lastVisited\": 1\n    },\n    {\n      \"url\": \"https://new/\",\n"
            "      \"count\": 1,\n      \"lastVisited\": 2,\n      \"profiles\": [\n        1,\n"
            "        4\n      ]\n    }\n  ]\n}")
      << "entries of every profile are written as before; the added key comes last";
}

}  // namespace
}  // namespace quill
