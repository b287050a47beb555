/*
 * Tests the settings dialog's model on its own, with its callbacks replaced by recorders, and then
 * the writer that merges a dialog's draft into the settings file of a running app. In the model,
 * typed text waits 250 ms before it is saved, while buttons and choices save at once; both hand
 * over a whole SettingsDraft. The merge replaces what the dialog edits and keeps the file's other
 * keys. Clearing the history and resetting all data go through callbacks of their own and do not
 * touch the draft.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/app/settings_dialog_model.h"
#include "core/config/settings_loader.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::milliseconds;

class SettingsDialogTest : public ::testing::Test {
 protected:
  // Builds a model whose callbacks write into the fixture's fields. They capture the fixture, so a
  // model must not outlive the test that made it.
  SettingsDialogModel makeModel(const AppConfig& config = AppConfig{}) {
    return SettingsDialogModel(loop, config,
                               {[this](SettingsDraft draft) -> Task<void> {
                                  saved.push_back(draft);
                                  // Keeps the save running for 100 ms, which leaves a test time to
                                  // make another change in the middle of it.
                                  if (holdSaves) co_await loop.delay(milliseconds(100));
                                },
                                [this](std::optional<std::int64_t> profile) -> Task<void> {
                                  ++historyClears;
                                  historyScopes.push_back(profile);
                                  // Takes a while on purpose, so that a second request can arrive
                                  // while the first is still running.
                                  co_await loop.delay(milliseconds(50));
                                },
                                [this]() -> Task<void> {
                                  ++dataResets;
                                  co_return;
                                }});
  }

  testing::VirtualEventLoop loop;
  std::vector<SettingsDraft> saved;
  bool holdSaves = false;
  int historyClears = 0;
  // The profile passed to each clearing, in order; nullopt stands for all profiles.
  std::vector<std::optional<std::int64_t>> historyScopes;
  int dataResets = 0;
};

TEST_F(SettingsDialogTest, TileCountTypingWaits250MsAndButtonsClamp) {
  SettingsDialogModel model = makeModel();
  model.typeMaxTiles("1");
  // Typed before the first text was saved, it replaces that text and leaves one save, of 12 and
  // not of 1.
  model.typeMaxTiles("12");
  loop.advance(milliseconds(249));
  EXPECT_TRUE(saved.empty());
  loop.advance(milliseconds(1));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].tiles, 12);
  // The button's limit of 9 does not apply to typing, which is why 12 was accepted above. One less
  // is 11, still over the limit.
  model.setMaxTiles(model.maxTiles() - 1);
  EXPECT_EQ(saved.back().tiles, 9) << "11 clamped to 9";
  // An empty field counts as 1 when saved, but the text is left alone so that the user can go on
  // typing.
  model.typeMaxTiles("");
  loop.advance(milliseconds(250));
  EXPECT_EQ(saved.back().tiles, 1);
  EXPECT_EQ(model.maxTilesText(), "") << "the field keeps what was typed";
  // Text that is no number, zero and negative numbers all count as 1, while spaces around a number
  // are ignored and 25 is kept.
  for (const char* text : {"abc", "0", "-4", " 25 "}) {
    model.typeMaxTiles(text);
    EXPECT_EQ(model.parseMaxTiles(), std::string(text) == " 25 " ? 25 : 1) << text;
  }
}

TEST_F(SettingsDialogTest, SearchEngineDetectionAndCustomTemplates) {
  EXPECT_EQ(detectSearchEngine(kBraveSearchTemplate), "brave");
  EXPECT_EQ(detectSearchEngine(kDefaultSearchTemplate), "google");
  EXPECT_EQ(detectSearchEngine("https://x.example/?q=%s"), "custom");
  // What is typed and the template it becomes. Nothing typed gives the default engine; an address
  // without %s gets a q parameter, joined with ? or, where a query already stands, with &; spaces
  // at the ends are cut.
  struct Case {
    const char* typed;
    const char* saved;
  } cases[] = {
      {"", kDefaultSearchTemplate},
      {"https://s.example/find", "https://s.example/find?q=%s"},
      {"https://s.example/find?lang=en", "https://s.example/find?lang=en&q=%s"},
      {" https://s.example/%s ", "https://s.example/%s"},
  };
  SettingsDialogModel model = makeModel();
  model.selectSearchEngine("custom");
  for (const Case& c : cases) {
    model.typeCustomSearch(c.typed);
    loop.advance(milliseconds(250));
    EXPECT_EQ(saved.back().searchUrl, c.saved) << c.typed;
  }
  // The choice stays on custom although the empty text in the first case was saved as the default
  // engine's template.
  EXPECT_EQ(model.searchEngine(), "custom");
  AppConfig brave;
  brave.search.url = kBraveSearchTemplate;
  EXPECT_EQ(makeModel(brave).searchEngine(), "brave");
  // The text field is filled only for a custom template; a known engine leaves it empty.
  EXPECT_EQ(makeModel(brave).customSearchText(), "");
}

TEST_F(SettingsDialogTest, ProfilesAddRemoveReorderAndNames) {
  AppConfig config;
  config.profiles = {{1, "One", "#43A047"}, {2, "Two", "#1e88e5"}, {7, "Seven", "#1E88E5"}};
  SettingsDialogModel model = makeModel(config);
  const auto palette = profilePalette(model.profiles());
  // Colours are compared letter by letter, case included: #1e88e5 is not found among the eight of
  // the palette and joins them as a ninth, while #1E88E5 adds nothing.
  EXPECT_EQ(palette.size(), 9u) << "the lower-case colour is an extra entry";
  EXPECT_EQ(palette.back(), "#1e88e5");
  model.addProfile();
  // The id is the largest one plus one, 7 + 1 = 8, but the name counts the profiles, three before
  // and so the fourth now.
  EXPECT_EQ(saved.back().profiles.back(), (ProfileConfig{8, "Profile 4", "#FB8C00"}));
  // A name made only of spaces is not saved as such; the profile gets "1" in its place.
  model.typeProfileName(0, "   ");
  loop.advance(milliseconds(250));
  EXPECT_EQ(saved.back().profiles[0].label, "1");
  // The target is a gap in the list as it stands before the move. Ids 1, 2, 7, 8 with the first
  // moved to gap 2 become 2, 1, 7, 8, so the profile ends at index 1.
  model.moveProfile(0, 2);
  EXPECT_EQ(saved.back().profiles[0].id, 2) << "the former second profile is the default";
  EXPECT_EQ(saved.back().profiles[1].id, 1);
  while (model.profiles().size() > 1) model.removeProfile(0);
  model.removeProfile(0);
  EXPECT_EQ(model.profiles().size(), 1u) << "the last profile stays";
}

TEST_F(SettingsDialogTest, AddedProfileTakesTheLargestIdPlusOne) {
  // The negative ids show that the search for the largest does not start from zero: for -5 and -3
  // the new id is -2, not 1.
  struct Case {
    std::vector<std::int64_t> ids;
    std::int64_t added;
  } cases[] = {
      {{-5, -3}, -2}, {{-1}, 0}, {{3, -8}, 4}, {{0}, 1}, {{2, 9, 4}, 10},
  };
  for (const Case& c : cases) {
    AppConfig config;
    config.profiles.clear();
    for (std::int64_t id : c.ids) config.profiles.push_back({id, "P", "#43A047"});
    SettingsDialogModel model = makeModel(config);
    model.addProfile();
    EXPECT_EQ(saved.back().profiles.back().id, c.added) << ::testing::PrintToString(c.ids);
  }
}

TEST_F(SettingsDialogTest, ACommitDuringASaveRunsOnceItEnds) {
  holdSaves = true;
  SettingsDialogModel model = makeModel();
  model.selectTheme("dark");
  model.addProfile();  // while the first save runs
  // The second change is held back while the first save runs, so two saves never overlap here.
  EXPECT_EQ(saved.size(), 1u);
  loop.advance(milliseconds(100));
  ASSERT_EQ(saved.size(), 2u) << "not lost";
  EXPECT_EQ(saved[1].themeMode, "dark");
  // The two profiles of the default configuration and the added one. The waiting save carries the
  // earlier theme as well, because each draft is complete.
  EXPECT_EQ(saved[1].profiles.size(), 3u);
  // One follow-up is all there is: no third save comes, however long the wait.
  loop.advance(milliseconds(1000));
  EXPECT_EQ(saved.size(), 2u);
}

TEST_F(SettingsDialogTest, ClearHistoryRunsOnceAndReportsAndClosingDropsTypedChanges) {
  SettingsDialogModel model = makeModel();
  Task<void> first = model.handleClearHistory();
  // Asked again while the first clearing runs, it does nothing, so the counter below stays at 1.
  Task<void> second = model.handleClearHistory();
  EXPECT_TRUE(model.isClearingHistory());
  loop.advance(milliseconds(50));
  EXPECT_EQ(historyClears, 1);
  EXPECT_EQ(model.statusMessage(), "History cleared.");
  EXPECT_FALSE(model.isClearingHistory());
  model.typeMaxTiles("3");
  // Closing comes before the 250 ms are over, and the typed number is dropped rather than saved in
  // a hurry.
  model.close();
  loop.advance(milliseconds(1000));
  EXPECT_TRUE(saved.empty());
}

TEST_F(SettingsDialogTest, DestructiveActionsWaitForConfirmationAndNameWhatIsLost) {
  AppConfig config;
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}, {3, "Bank", "#E53935"}};
  SettingsDialogModel model = makeModel(config);
  using Confirmation = SettingsDialogModel::Confirmation;
  struct Case {
    void (SettingsDialogModel::*ask)();
    Confirmation pending;
    std::vector<std::string> named;
    // Points at the fixture's counter for this action, so the one loop below can check that it is
    // 0 after cancelling and 1 after confirming.
    int* runs;
  } cases[] = {
      {&SettingsDialogModel::askToClearHistory,
       Confirmation::clearHistory,
       {"history"},
       &historyClears},
      {&SettingsDialogModel::askToResetAllData,
       Confirmation::resetAllData,
       {"Personal, Work and Bank", "cookies", "logins", "site data", "open tiles"},
       &dataResets},
  };
  for (const Case& c : cases) {
    const std::string status = model.statusMessage();
    (model.*c.ask)();
    EXPECT_EQ(model.pendingConfirmation(), c.pending);
    for (const std::string& lost : c.named)
      EXPECT_NE(model.confirmationText().body.find(lost), std::string::npos) << lost;
    model.cancelConfirmation();
    loop.advance(milliseconds(1000));
    EXPECT_EQ(*c.runs, 0) << "cancelled: nothing happened";
    EXPECT_EQ(model.pendingConfirmation(), Confirmation::none);
    EXPECT_EQ(model.statusMessage(), status);

    (model.*c.ask)();
    // Asked a second time because cancelling ended the first request. The clearing takes 50 ms, so
    // the loop has to run until the task is done.
    Task<void> confirmed = model.confirm();
    loop.runUntil([&] { return confirmed.isReady(); });
    EXPECT_EQ(*c.runs, 1);
    EXPECT_EQ(model.pendingConfirmation(), Confirmation::none);
  }
  EXPECT_TRUE(saved.empty()) << "the settings stay as they were";
}

class SettingsSaveTest : public testing::TempHomeTest {};

TEST_F(SettingsSaveTest, MergesIntoTheFileKeepingEverythingElse) {
  testing::writeTextFile(
      tempHome.settingsPath(),
      R"({"hotkeys": {"enabled": false}, "theme": {"mode": "light", "colors": {"dark": {"text": "#010203"}}}, "unknown": [1], "profiles": [{"id": 5}]})");
  testing::AppHarness harness;
  harness.start();
  SettingsDraft draft{"dark", 6, {{1, "A", "#43A047"}, {3, "B", "#E53935"}}, kBraveSearchTemplate};
  harness.run(harness.app().settingsWriter().saveFromDialog(draft));
  // Compares the whole text, so the order of the keys counts too: sections already there keep
  // their place and new ones go to the end. Inside the theme only the mode changes, while the list
  // of profiles is replaced outright and id 5 is gone.
  EXPECT_EQ(
      testing::readTextFile(tempHome.settingsPath()),
      "{\n  \"hotkeys\": {\n    \"enabled\": false\n  },\n  \"theme\": {\n    \"mode\": \"dark\",\n"
      "    \"colors\": {\n      \"dark\": {\n        \"text\": \"#010203\"\n      }\n    }\n  },\n"
      "  \"unknown\": [\n    1\n  ],\n  \"profiles\": [\n    {\n      \"id\": 1,\n      \"label\": "
      "\"A\",\n"
      "      \"color\": \"#43A047\"\n    },\n    {\n      \"id\": 3,\n      \"label\": \"B\",\n"
      "      \"color\": \"#E53935\"\n    }\n  ],\n  \"layout\": {\n    \"tiles\": 6\n  },\n"
      "  \"search\": {\n    \"url\": \"https://search.brave.com/search?q=%s\"\n  }\n}");
  // The saved values also take effect in the running app, down to the tile limit, without a
  // restart.
  EXPECT_EQ(harness.app().config().layout.tiles, 6);
  EXPECT_EQ(harness.app().config().theme.mode, "dark");
  EXPECT_EQ(harness.app().tileManager().maxTiles(), 6);
  EXPECT_FALSE(harness.app().config().hotkeys.enabled);
}

TEST_F(SettingsSaveTest, AFileRemovedWhileRunningIsRebuiltFromThePackagedOneAwayFromTheLoop) {
  testing::AppHarness harness;
  harness.start();
  std::filesystem::remove(tempHome.settingsPath());
  // Taken after the start, so that the reads made while starting are not counted with those of the
  // save.
  const int operationsBefore = harness.fileOperations;
  harness.run(harness.app().settingsWriter().saveFromDialog(
      {"dark", 2, {{1, "A", "#43A047"}}, kDefaultSearchTemplate}));
  const Json saved = parseJsonText(testing::readTextFile(tempHome.settingsPath()));
  EXPECT_EQ(saved["layout"]["tiles"], 2);
  // The draft says nothing about this value, so it can only come from the packaged settings.
  EXPECT_EQ(saved["history"]["maxEntries"], 1000) << "the starting settings come back";
  EXPECT_EQ(harness.app().config().theme.mode, "dark");
  // Reading the missing file, the working directory's copy, and the write.
  EXPECT_EQ(harness.fileOperations - operationsBefore, 3);
}

TEST_F(SettingsSaveTest, AFileThatCannotBeReadIsNeverRewritten) {
  // Broken JSON, valid JSON that is not an object, and a layout that is text where an object is
  // needed. Saving over any of them would wipe out what the user wrote.
  for (const std::string& broken : {std::string(R"({"layout": {"tiles": 2},)"),
                                    std::string("[1, 2]"), std::string(R"({"layout": "grid"})")}) {
    testing::writeTextFile(tempHome.settingsPath(), broken);
    testing::AppHarness harness;
    harness.start();
    Task<void> saving = harness.app().settingsWriter().saveFromDialog(
        {"dark", 3, {{1, "A", "#43A047"}}, kDefaultSearchTemplate});
    // Only waits for the task, so that its exception comes out of get(), where the test expects
    // it.
    harness.loop.runUntil([&] { return saving.isReady(); });
    EXPECT_THROW(saving.get(), std::runtime_error) << broken;
    EXPECT_EQ(testing::readTextFile(tempHome.settingsPath()), broken);
    EXPECT_EQ(harness.app().config().theme.mode, "auto") << "the configuration in force stays";
  }
}

TEST_F(SettingsSaveTest, ThemeTextStaysText) {
  // The theme may be plain text or an object with a mode. Saving keeps the form found in the file
  // and changes just the value.
  testing::writeTextFile(tempHome.settingsPath(), R"({"theme": "light"})");
  testing::AppHarness harness;
  harness.start();
  harness.run(harness.app().settingsWriter().saveFromDialog(
      {"dark", 4, {{1, "A", "#43A047"}}, kDefaultSearchTemplate}));
  EXPECT_EQ(harness.app().config().theme.mode, "dark");
  EXPECT_NE(testing::readTextFile(tempHome.settingsPath()).find("\"theme\": \"dark\""),
            std::string::npos);
}

TEST_F(SettingsSaveTest, OpeningTheSettingsFileCreatesItAndHandsItToTheDesktop) {
  testing::AppHarness harness;
  harness.start();
  harness.run(harness.app().settingsWriter().openSettingsFile());
  EXPECT_TRUE(std::filesystem::exists(tempHome.settingsPath()));
  EXPECT_EQ(harness.openedLinks, std::vector<std::string>{"file://" + tempHome.settingsPath()});

  harness.linkOpenerWorks = false;
  testing::LogCapture log;
  harness.run(harness.app().settingsWriter().openSettingsFile());
  // The whole log is compared, which also shows that the successful opening before it was not part
  // of the capture and that the failure gives one line.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Failed to open the settings file: " +
                                                  tempHome.settingsPath()});
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// Sharing is saved at once like the other choices. The scope for clearing is a profile id, or
// nothing for all profiles, and falls back to nothing when that profile does not exist.
TEST_F(SettingsDialogTest, HistoryIsSharedOnRequestAndClearedForTheChosenProfile) {
  AppConfig config;
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}};
  SettingsDialogModel model = makeModel(config);
  EXPECT_FALSE(model.shareHistory());
  model.setShareHistory(true);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved[0].shareHistory);
  EXPECT_FALSE(saved[0].shareBookmarks) << "each is its own setting";
  model.setShareBookmarks(true);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_TRUE(saved[1].shareBookmarks);

  // The text is read before confirming, since confirming ends the request that the text belongs
  // to.
  auto clear = [&] {
    model.askToClearHistory();
    const auto text = model.confirmationText();
    Task<void> confirmed = model.confirm();
    loop.runUntil([&] { return confirmed.isReady(); });
    return text;
  };
  model.selectHistoryScope(2);
  const auto work = clear();
  EXPECT_NE(work.title.find("Work"), std::string::npos);
  EXPECT_NE(work.body.find("Other profiles keep their history"), std::string::npos);
  model.selectHistoryScope(9);
  EXPECT_EQ(model.historyScope(), std::nullopt) << "no such profile";
  model.selectHistoryScope(2);
  // This takes an index while the scope takes an id: index 1 is the profile with id 2, the one
  // just chosen.
  model.removeProfile(1);
  EXPECT_EQ(model.historyScope(), std::nullopt) << "the chosen profile went";
  const auto everyone = clear();
  EXPECT_NE(everyone.body.find("every profile"), std::string::npos);
  EXPECT_EQ(historyScopes, (std::vector<std::optional<std::int64_t>>{2, std::nullopt}));
}

TEST(SettingsMerge, SharingHistoryOrBookmarksIsWrittenOnlyWhenOnOrAlreadyThere) {
  struct Case {
    const char* file;
    bool share;
    std::optional<Json> section;  // nothing: no such key
  } cases[] = {
      {"{}", false, std::nullopt},
      {"{}", true, Json{{"shareAcrossProfiles", true}}},
      {R"({"SECTION": {"maxEntries": 5, "shareAcrossProfiles": true}})", false,
       Json{{"maxEntries", 5}, {"shareAcrossProfiles", false}}},
      {R"({"SECTION": "hand-written"})", false, Json("hand-written")},
  };
  // The same cases run for both sections, with the word SECTION in the file's text standing for
  // the name under test.
  for (const std::string section : {"history", "bookmarks"}) {
    const std::string other = section == "history" ? "bookmarks" : "history";
    SettingsDraft draft;
    draft.themeMode = "auto";
    // A reference into the draft, so a case's flag reaches the section under test while the other
    // one stays off.
    bool& share = section == "history" ? draft.shareHistory : draft.shareBookmarks;
    for (const Case& c : cases) {
      std::string file = c.file;
      if (const auto at = file.find("SECTION"); at != std::string::npos)
        file.replace(at, 7, section);
      share = c.share;
      const Json merged = mergeSettingsDraft(Json::parse(file), draft);
      if (c.section)
        EXPECT_EQ(merged.at(section), *c.section) << file;
      else
        EXPECT_FALSE(merged.contains(section)) << file;
      // The other section is off and has no key in the file, so the merge must not add one.
      EXPECT_FALSE(merged.contains(other)) << file;
    }
    // With sharing on, the flag needs an object to go into, so a list there is refused with an
    // error. With it off, as in the hand-written case above, nothing has to be written and the odd
    // value is left alone.
    share = true;
    EXPECT_THROW(mergeSettingsDraft(Json::parse("{\"" + section + "\": [1]}"), draft),
                 std::runtime_error)
        << section << ": what the user wrote there is not replaced";
  }
  // The reading side: a flag set for one section must not turn on the other.
  AppConfig config =
      AppConfig::fromJson(Json::parse(R"({"bookmarks": {"shareAcrossProfiles": true}})"));
  EXPECT_TRUE(config.bookmarks.shareAcrossProfiles);
  EXPECT_FALSE(config.history.shareAcrossProfiles);
}

}  // namespace
}  // namespace quill
