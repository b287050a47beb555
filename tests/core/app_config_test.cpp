/*
 * Pins how settings JSON becomes an AppConfig: the defaults, the values taken over, the fallback
 * of a single section with its log line, and the limit worked out for web process memory. It also
 * covers the colour parsers, profile initials and history completion. Several tests walk a table
 * and put the case into the failure message. Where log lines are counted, each case has a capture
 * of its own, so that one case's lines do not count for the next.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/app/completion_index.h"
#include "core/config/app_config.h"
#include "core/config/profile_display.h"
#include "log_capture.h"

namespace quill {
namespace {

AppConfig configFrom(const char* json) {
  return AppConfig::fromJson(Json::parse(json));
}

TEST(AppConfig, EmptyObjectGivesTheCompleteDefaults) {
  const AppConfig config = configFrom("{}");
  EXPECT_EQ(config.layout.defaultLayout, "grid");
  EXPECT_EQ(config.layout.tiles, 4);
  EXPECT_TRUE(config.layout.custom.empty());
  // The fields stand in the order enabled, longest short press, long press delay, focus sequence
  // timeout, move sequence timeout.
  EXPECT_EQ(config.hotkeys, (HotkeyConfig{true, 300, 400, 150, 500}));
  EXPECT_EQ(config.profiles,
            (std::vector<ProfileConfig>{{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}}));
  EXPECT_EQ(config.defaultProfile().label, "Personal");
  EXPECT_EQ(config.search.url, "https://www.google.com/search?q=%s");
  EXPECT_EQ(config.history.maxEntries, 1000);
  EXPECT_EQ(config.theme.mode, "auto");
  // Colours are held as ARGB, so the leading FF means fully opaque.
  EXPECT_EQ(config.theme.colors.light.primary, 0xFF2BB7A7u);
  EXPECT_EQ(config.theme.colors.dark.warning, 0xFFF4A62Au);
  // Unset is a state of its own: memoryLimitFor then derives the limit from the machine's memory.
  EXPECT_FALSE(config.webProcesses.memoryLimitMiB);
  // Ties the parser's defaults to those of a default-constructed config, so a default changed in
  // one place only fails here.
  EXPECT_EQ(config, AppConfig{});
}

TEST(AppConfig, ReadsEverySectionAsWritten) {
  const AppConfig config = configFrom(R"({
    "layout": {"default": "wide", "tiles": 6, "custom": {
        "wide": {"tiles": [[{"width": 50, "height": 60.5}, {}], []]},
        "solo": {}}},
    "hotkeys": {"enabled": false, "short_press_max_ms": -1, "long_press_delay_ms": 0,
                "focus_sequence_timeout_ms": 99, "move_sequence_timeout_ms": 700},
    "profiles": [{"id": 7, "label": " Home ", "color": "#123"}, {}],
    "search": {"url": "  https://s.example/?q=%s \u3000"},
    "history": {"maxEntries": 12.9},
    "theme": {"mode": "Light", "colors": {"dark": {"text": "#010203"}}},
    "webProcesses": {"memoryLimitMiB": 1500},
    "spellChecking": {"languages": ["de_DE", "en-GB", "de_DE", "../../etc", ""]}
  })");
  EXPECT_EQ(config.layout.defaultLayout, "wide");
  EXPECT_EQ(config.layout.tiles, 6);
  ASSERT_EQ(config.layout.custom.size(), 2u);
  // Custom layouts keep the order they were written in; sorted by name, "solo" would come first.
  EXPECT_EQ(config.layout.custom[0].first, "wide");
  EXPECT_EQ(config.layout.custom[1].first, "solo");
  const auto& rows = config.layout.findCustom("wide")->rows;
  ASSERT_EQ(rows.size(), 2u);
  // A tile without sizes is 100 by 100.
  EXPECT_EQ(rows[0], (std::vector<TileConfigData>{{50, 60.5}, {100, 100}}));
  // An empty row is kept as a row, not dropped.
  EXPECT_TRUE(rows[1].empty());
  EXPECT_TRUE(config.layout.findCustom("solo")->rows.empty());
  // Hotkey times are taken without a range check: -1 and 0 come through unchanged.
  EXPECT_EQ(config.hotkeys, (HotkeyConfig{false, -1, 0, 99, 700}));
  // Labels keep their spaces and colours stay text, whatever their form. An empty object still
  // makes a profile, with id 1, the label "1" and the first default profile's colour.
  EXPECT_EQ(config.profiles,
            (std::vector<ProfileConfig>{{7, " Home ", "#123"}, {1, "1", "#43A047"}}));
  EXPECT_EQ(config.search.url, "https://s.example/?q=%s");
  // A fraction is cut off, not rounded, so 12.9 gives 12.
  EXPECT_EQ(config.history.maxEntries, 12);
  EXPECT_EQ(config.webProcesses.memoryLimitMiB, 1500);
  EXPECT_EQ(config.spellChecking.languages, (std::vector<std::string>{"de_DE", "en-GB"}))
      << "once each, and only what names a dictionary";
  // The mode is matched without regard to case and stored in lower case.
  EXPECT_EQ(config.theme.mode, "light");
  EXPECT_EQ(config.theme.colors.dark.text, 0xFF010203u);
  // Colours are filled in one by one: only the dark text colour was given, so the other dark ones
  // keep their defaults.
  EXPECT_EQ(config.theme.colors.dark.background, ModeColors::darkDefaults().background);
  EXPECT_EQ(config.theme.colors.light, ModeColors::lightDefaults());
}

// Edge values that are accepted or quietly replaced. A history size of 0 or less falls back to
// 1000, and -0.5 does so because it truncates to 0. Numbers past the signed 64-bit maximum of
// 9223372036854775807 are clamped to it, even the profile id that is larger by just one. A tile
// count of 0, by contrast, stays 0.
TEST(AppConfig, SmallRulesOfTheSections) {
  struct Case {
    const char* json;
    std::function<bool(const AppConfig&)> holds;
    const char* what;
  } cases[] = {
      {R"({"profiles": []})", [](auto& c) { return c.profiles == ProfileConfig::defaults(); },
       "empty profiles give the defaults"},
      {R"({"profiles": null})", [](auto& c) { return c.profiles == ProfileConfig::defaults(); },
       "null profiles give the defaults"},
      {R"({"search": {"url": "   "}})",
       [](auto& c) { return c.search.url == kDefaultSearchTemplate; }, "blank search url"},
      {R"({"history": {"maxEntries": 0}})", [](auto& c) { return c.history.maxEntries == 1000; },
       "zero history"},
      {R"({"history": {"maxEntries": -5}})", [](auto& c) { return c.history.maxEntries == 1000; },
       "negative history"},
      {R"({"history": {"maxEntries": -0.5}})", [](auto& c) { return c.history.maxEntries == 1000; },
       "truncates to zero"},
      {R"({"history": {"maxEntries": 1e300}})",
       [](auto& c) { return c.history.maxEntries == std::numeric_limits<std::int64_t>::max(); },
       "huge history saturates"},
      {R"({"history": {"maxEntries": 18446744073709551615}})",
       [](auto& c) { return c.history.maxEntries == std::numeric_limits<std::int64_t>::max(); },
       "unsigned history saturates"},
      {R"({"profiles": [{"id": 9223372036854775808}]})",
       [](auto& c) { return c.profiles[0].id == std::numeric_limits<std::int64_t>::max(); },
       "huge profile id saturates"},
      {R"({"layout": {"tiles": 0}})", [](auto& c) { return c.layout.tiles == 0; },
       "tiles taken as written"},
      {R"({"layout": {"custom": {"c": {"tiles": [[{"width": 50}, {"width": 50.0}]]}}}})",
       [](auto& c) {
         // The heights are both left out and so equal; the comparison rests on the integer 50 and
         // the real 50.0 giving the same width.
         auto& row = c.layout.findCustom("c")->rows[0];
         return row[0] == row[1];
       },
       "50 and 50.0 are the same width"},
      {R"({"theme": "DARK"})", [](auto& c) { return c.theme.mode == "dark"; }, "theme text"},
      {R"({"theme": "sepia"})", [](auto& c) { return c.theme.mode == "auto"; }, "unknown mode"},
      {R"({"theme": 3})", [](auto& c) { return c.theme == ThemeConfig{}; }, "theme number"},
      {R"({"theme": [1]})", [](auto& c) { return c.theme == ThemeConfig{}; }, "theme array"},
      {R"({"theme": {"mode": "Light"}})",
       [](auto& c) { return c.theme.mode == "light" && c.theme.colors == ThemeColorsConfig{}; },
       "object mode"},
      {R"({"theme": {"colors": {"light": null}}})",
       [](auto& c) { return c.theme == ThemeConfig{}; }, "null colours"},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(configFrom(c.json))) << c.what;
}

// A value of the wrong type costs its whole section but no other. The log names the exact path,
// down to an index such as tiles[0][0].width, although the fallback is wider than that. Tile
// counts must be JSON integers, so 4.0 is refused here, while history sizes may be fractions.
TEST(AppConfig, WrongTypeFallsBackForItsSectionOnlyAndLogsTheKey) {
  struct Case {
    const char* json;
    const char* key;
    const char* section;
  } cases[] = {
      {R"({"layout": {"tiles": "4"}})", "\"layout.tiles\"", "layout"},
      {R"({"layout": {"tiles": 4.0}})", "\"layout.tiles\"", "layout"},
      {R"({"layout": []})", "\"layout\"", "layout"},
      {R"({"layout": {"custom": {"x": {"tiles": [{}]}}}})", "\"layout.custom.x.tiles[0]\"",
       "layout"},
      {R"({"layout": {"custom": {"x": {"tiles": [[{"width": "50"}]]}}}})",
       "\"layout.custom.x.tiles[0][0].width\"", "layout"},
      {R"({"profiles": {}})", "\"profiles\"", "profiles"},
      {R"({"profiles": [{"id": 1}, 2]})", "\"profiles[1]\"", "profiles"},
      {R"({"profiles": [{"id": 1.5}]})", "\"profiles[0].id\"", "profiles"},
      {R"({"hotkeys": {"enabled": "yes"}})", "\"hotkeys.enabled\"", "hotkeys"},
      {R"({"search": {"url": 5}})", "\"search.url\"", "search"},
      {R"({"history": {"maxEntries": "10"}})", "\"history.maxEntries\"", "history"},
      {R"({"theme": {"mode": 1}})", "\"theme.mode\"", "theme"},
      {R"({"theme": {"colors": {"dark": {"text": 255}}}})", "\"theme.colors.dark.text\"", "theme"},
      {R"({"webProcesses": {"memoryLimitMiB": "2G"}})", "\"webProcesses.memoryLimitMiB\"",
       "webProcesses"},
      {R"({"webProcesses": {"memoryLimitMiB": 2048.5}})", "\"webProcesses.memoryLimitMiB\"",
       "webProcesses"},
      {R"({"webProcesses": 2048})", "\"webProcesses\"", "webProcesses"},
      {R"({"spellChecking": {"languages": "en_US"}})", "\"spellChecking.languages\"",
       "spellChecking"},
      {R"({"spellChecking": {"languages": [7]}})", "\"spellChecking.languages[]\"",
       "spellChecking"},
  };
  // A valid section set beside the broken one, to show that it survives.
  const char* rest = R"("search": {"url": "https://kept.example/?q=%s"})";
  for (const Case& c : cases) {
    std::string json = c.json;
    // Goes in just before the closing brace: {"layout": []} becomes {"layout": [], "search":
    // {...}}. The search cases are left as they are, since the key would otherwise appear twice.
    if (std::string(c.section) != "search") json.insert(json.size() - 1, std::string(", ") + rest);
    testing::LogCapture log;
    const AppConfig config = AppConfig::fromJson(Json::parse(json), "/x/settings.json");
    // Has to be an ASSERT, because the next line reads the first entry; exactly one line also
    // means that a broken section is not reported twice.
    ASSERT_EQ(log.lines().size(), 1u) << json;
    const std::string& line = log.lines()[0];
    EXPECT_NE(line.find("/x/settings.json"), std::string::npos) << line;
    EXPECT_NE(line.find(c.key), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("\"") + c.section + "\" settings"), std::string::npos) << line;
    const std::string section = c.section;
    const AppConfig defaults;
    if (section != "search") {
      EXPECT_EQ(config.search.url, "https://kept.example/?q=%s") << "other sections still count";
    }
    // The whole section is compared, not just the wrong key: with [{"id": 1}, 2] the valid first
    // profile is given up as well.
    if (section == "layout") {
      EXPECT_EQ(config.layout, defaults.layout);
    } else if (section == "profiles") {
      EXPECT_EQ(config.profiles, defaults.profiles);
    } else if (section == "theme") {
      EXPECT_EQ(config.theme, defaults.theme);
    } else if (section == "webProcesses") {
      EXPECT_EQ(config.webProcesses, defaults.webProcesses);
    }
  }
}

// The profile switch is on by default and is left out of the JSON while on, so only a profile with
// blocking off carries the key.
TEST(ContentBlockingConfig, ListsAndRefreshHoursAndAProfileSwitchWrittenOnlyWhenOff) {
  const AppConfig defaults = AppConfig::fromJson(Json::object());
  EXPECT_EQ(defaults.contentBlocking.lists,
            (std::vector<std::string>{kEasyListUrl, kEasyPrivacyUrl}));
  EXPECT_EQ(defaults.contentBlocking.updateHours, 24);
  EXPECT_TRUE(defaults.profiles[0].contentBlocking);
  EXPECT_FALSE(defaults.profiles[0].toJson().contains("contentBlocking"));

  const AppConfig config = AppConfig::fromJson(parseJsonText(R"({
    "contentBlocking": {"lists": ["file:///srv/mine.txt", 7], "updateHours": 0.5},
    "profiles": [{"id": 1, "label": "A", "color": "#000000", "contentBlocking": false}]})"));
  // An entry that is not text is dropped by itself and the rest of the list stays.
  EXPECT_EQ(config.contentBlocking.lists, std::vector<std::string>{"file:///srv/mine.txt"});
  // Half an hour is not taken as an interval; the default of 24 stands while the lists of the same
  // section are kept.
  EXPECT_EQ(config.contentBlocking.updateHours, 24);
  EXPECT_FALSE(config.profiles[0].contentBlocking);
  EXPECT_EQ(config.profiles[0].toJson()["contentBlocking"], false);
  // An empty list is a choice of no lists and is not replaced by the defaults, unlike an empty
  // profiles array.
  EXPECT_TRUE(AppConfig::fromJson(parseJsonText(R"({"contentBlocking": {"lists": []}})"))
                  .contentBlocking.lists.empty());
}

// With nothing configured, 10 GiB is 10240 MiB and a quarter of it is 2560. On 2 GiB the quarter,
// 512, is raised to 1 GiB, which is just half; on 1 GiB half is only 512, so that is the limit.
// With 300 MiB the lowest limit of 256 wins over the half, 150. A machine size of 0 means unknown
// and gives 2 GiB.
TEST(WebProcessConfig, TheMemoryLimitIsAShareOfTheMachineWithinBoundsAndAConfiguredOneIsKept) {
  // The unit is MiB throughout, so one GiB is 1024 of them.
  constexpr std::uint64_t GiB = 1024;
  // A configured limit is held between 256 MiB and three quarters of the machine: 12 GiB passes on
  // 16 GiB, and one MiB more is cut back. On 300 MiB three quarters would be 225, so the lower
  // bound of 256 wins. With the machine unknown the upper bound is 1024 GiB.
  struct Case {
    std::optional<std::int64_t> configured;
    std::uint64_t machineMiB;
    std::uint64_t expected;
    // True just where the configured value is replaced by another; a derived limit is not logged.
    bool logged;
  } cases[] = {
      // A quarter of the machine, at least 1 GiB where that is at most half, at most 3 GiB.
      {std::nullopt, 16 * GiB, 3 * GiB, false},
      {std::nullopt, 256 * GiB, 3 * GiB, false},
      {std::nullopt, 8 * GiB, 2 * GiB, false},
      {std::nullopt, 10 * GiB, 2560, false},
      {std::nullopt, 4 * GiB, 1 * GiB, false},
      {std::nullopt, 2 * GiB, 1 * GiB, false},
      {std::nullopt, 1 * GiB, 512, false},
      {std::nullopt, 300, 256, false},
      {std::nullopt, 0, 2 * GiB, false},
      // The user's limit, when a page can work with it and it leaves the machine a quarter.
      {1500, 16 * GiB, 1500, false},
      {12 * GiB, 16 * GiB, 12 * GiB, false},
      {12 * GiB + 1, 16 * GiB, 12 * GiB, true},
      {64 * GiB, 0, 64 * GiB, false},
      {std::int64_t{1} << 40, 0, 1024 * GiB, true},
      {100, 16 * GiB, 256, true},
      {0, 16 * GiB, 256, true},
      {-5, 16 * GiB, 256, true},
      {2 * GiB, 300, 256, true},
  };
  for (const Case& c : cases) {
    const std::string what = (c.configured ? std::to_string(*c.configured) : "unset") + " on " +
                             std::to_string(c.machineMiB);
    testing::LogCapture log;
    EXPECT_EQ(WebProcessConfig{c.configured}.memoryLimitFor(c.machineMiB), c.expected) << what;
    // Stops the test on a wrong count, since the checks below read the first line.
    ASSERT_EQ(log.lines().size(), c.logged ? 1u : 0u) << what;
    if (c.logged) {
      EXPECT_NE(log.lines()[0].find("\"webProcesses.memoryLimitMiB\""), std::string::npos);
      // The message has to tell the limit in force, not only the refused one.
      EXPECT_NE(log.lines()[0].find("using " + std::to_string(c.expected)), std::string::npos)
          << log.lines()[0];
    }
  }
  // Zero would mean unknown, as in the rows above, so the real machine has to give more.
  EXPECT_GT(physicalMemoryMiB(), 0u) << "this machine's memory can be told";
}

// The six digits fill the low 24 bits under an alpha of FF, with or without one leading #. Length
// alone is not enough: "#12 456" has six characters after the # but one is a space, and the three
// é make six bytes that are no hex digits. Eight digits with an alpha of their own are refused
// too.
TEST(ParseHex, ReadsSixHexDigitsAsAnOpaqueColourAndGivesBlackOtherwise) {
  struct Case {
    const char* text;
    Argb expected;
  } cases[] = {
      {"#2bb7a7", 0xFF2BB7A7},
      {"2bb7a7", 0xFF2BB7A7},
      {"#2BB7A7", 0xFF2BB7A7},
      {"#fff", 0xFF000000},
      {"#802bb7a7", 0xFF000000},
      {"", 0xFF000000},
      {"#", 0xFF000000},
      {"#zzzzzz", 0xFF000000},
      {"#12 456", 0xFF000000},
      {"##2bb7a7", 0xFF000000},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 0xFF000000},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHex(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// Unlike parseHex, which gives black, colorFromHex answers unusable text with a mid grey.
TEST(ProfileDisplay, ColoursInitialsAndCompletion) {
  EXPECT_EQ(colorFromHex("#43A047"), 0xFF43A047u);
  EXPECT_EQ(colorFromHex("43a047"), 0xFF43A047u);
  for (const char* grey : {"#fff", "#8043A047", "zzzzzz", "", "#"})
    EXPECT_EQ(colorFromHex(grey), 0xFF888888u) << grey;
  // The label is trimmed before its first character is taken and put in upper case; with nothing
  // left the initial is a question mark.
  EXPECT_EQ(profileLabelInitial("  ana "), "A");
  EXPECT_EQ(profileLabelInitial("   "), "?");
  // The initial is a whole character, not a byte, and upper case reaches beyond ASCII.
  EXPECT_EQ(profileLabelInitial("élan"), "É");
  EXPECT_EQ(profileLabelInitial("😀 fun"), "😀");

  std::vector<HistoryEntry> history;
  for (int i = 0; i < 12; ++i)
    history.push_back({"https://Example.com/" + std::to_string(i), 1, 1});
  // Placed second among the matching entries and given higher numbers than they have, to show that
  // an address that does not match is passed over.
  history.insert(history.begin() + 1, {"https://other.org/", 9, 9});
  CompletionIndex index;
  index.rebuild(history);
  // The query is trimmed and compared without regard to case, while the suggestions keep the
  // spelling of the history.
  const auto suggestions = index.suggestions(" EXAMPLE ");
  // Twelve entries match but eight are given, the first ones in history order: 0 to 7.
  ASSERT_EQ(suggestions.size(), 8u);
  EXPECT_EQ(suggestions.front(), "https://Example.com/0");
  EXPECT_EQ(suggestions.back(), "https://Example.com/7");
  // A blank query suggests nothing rather than matching everything.
  EXPECT_TRUE(index.suggestions("   ").empty());
  index.rebuild({{"https://ÉCOLE.example/", 1, 1}});
  // Ignoring case works for accented letters as well, here É against é.
  EXPECT_EQ(index.suggestions("école").size(), 1u);
}

}  // namespace
}  // namespace quill
