#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "core/app/fuzzy_match.h"
#include "core/app/page_switcher.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;
using Marks = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(FuzzyMatch, FindsTheTypedLettersInOrderCaselessAndMarksThem) {
  struct Case {
    const char* query;
    const char* text;
    bool matches;
    bool whole;
    Marks marks;
  } cases[] = {
      {"", "Anything", true, true, {}},
      {"   ", "Anything", true, true, {}},
      {"inb", "Inbox (3) - Mail", true, true, {{0, 3}}},
      {"INBOX", "inbox", true, true, {{0, 5}}},
      {"ibx", "Inbox", true, false, {{0, 1}, {2, 3}, {4, 5}}},
      {"xbi", "Inbox", false, false, {}},
      {"mail inb", "Inbox - Mail", false, false, {}},
      {"inb mail", "Inbox - Mail", true, true, {{0, 3}, {8, 12}}},
      {"git", "github.com/quill", true, true, {{0, 3}}},
      {"gh", "github.com/quill", true, false, {{0, 1}, {3, 4}}},
      // A word start wins over an earlier letter inside a word.
      {"q", "aqua quill", true, true, {{5, 6}}},
      {"qu", "aqua quill", true, true, {{5, 7}}},
      {"ql", "aqua quill", true, false, {{5, 6}, {8, 9}}},
      {"éc", "L'École", true, true, {{2, 5}}},
      {"e", "\xff\xfe text", false, false, {}},
      {"zz", "buzz", true, true, {{2, 4}}},
  };
  for (const Case& c : cases) {
    const auto match = fuzzyMatch(c.query, c.text);
    ASSERT_EQ(match.has_value(), c.matches) << c.query << " in " << c.text;
    if (!match) continue;
    EXPECT_EQ(match->whole, c.whole) << c.query << " in " << c.text;
    EXPECT_EQ(match->marks, c.marks) << c.query << " in " << c.text;
  }
}

TEST(FuzzyMatch, RunsAndWordStartsScoreHigherAndLongTextsAreMatchedByTheirBeginning) {
  EXPECT_GT(fuzzyMatch("mail", "Mail")->score, fuzzyMatch("mail", "my amazing list")->score);
  EXPECT_GT(fuzzyMatch("doc", "docs.example")->score, fuzzyMatch("doc", "a/b/c/d/docs")->score);
  const std::string title = std::string(kMaxMatchedTextBytes, 'a') + "needle";
  EXPECT_FALSE(fuzzyMatch("needle", title)) << "a page's giant title is cut before matching";
  EXPECT_TRUE(fuzzyMatch(std::string(1000, 'a'), std::string(2000, 'a')));
}

class PageSwitcherTest : public testing::TempHomeTest {
 protected:
  static std::vector<std::string> urlsOf(const std::vector<SwitcherEntry>& entries) {
    std::vector<std::string> urls;
    for (const SwitcherEntry& entry : entries) urls.push_back(entry.url);
    return urls;
  }
  void open(const std::string& url) {
    harness.run(harness.app().browserController().openTile(url));
  }
  AppHarness harness;
};

TEST_F(PageSwitcherTest, ListsEveryWorkspacesTilesUsedLastFirstAndShowsTheChosenOne) {
  harness.start();
  TileManager& tiles = harness.app().tileManager();
  PageSwitcher& switcher = harness.app().pageSwitcher();
  open("https://mail.example/");
  open("https://docs.example/");
  tiles.addWorkspace({"Work", "", std::nullopt});
  open("https://maps.example/");
  harness.app().pageStates().titleChanged(tiles.activeTile()->tileId, "Maps of Mars");
  tiles.switchToWorkspace(0);  // uses docs, its active tile
  tiles.switchToIndex(1);      // then mail

  const auto all = switcher.entries("");
  EXPECT_EQ(urlsOf(all), (std::vector<std::string>{"https://mail.example/", "https://docs.example/",
                                                   "https://maps.example/"}));
  EXPECT_EQ(all[2].title, "Maps of Mars");
  EXPECT_EQ(all[2].workspaceLabel, "Work");
  EXPECT_EQ(all[1].workspaceLabel, "1");
  EXPECT_EQ(all[0].title, "https://mail.example/") << "the address while the page names none";

  EXPECT_EQ(urlsOf(switcher.entries("ma")),
            (std::vector<std::string>{"https://mail.example/", "https://maps.example/"}));
  EXPECT_EQ(urlsOf(switcher.entries("mars")), (std::vector<std::string>{"https://maps.example/"}))
      << "by title";
  EXPECT_EQ(urlsOf(switcher.entries("mps")), (std::vector<std::string>{"https://maps.example/"}))
      << "scattered letters";
  EXPECT_EQ(urlsOf(switcher.entries("docs mail")), (std::vector<std::string>{}));
  EXPECT_EQ(urlsOf(switcher.entries("map")).front(), "https://maps.example/")
      << "a whole run comes before scattered letters";

  const std::string maps = switcher.entries("mars").front().tileId;
  switcher.show(maps);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 1u);
  EXPECT_EQ(tiles.activeTileId(), maps);
  harness.drawFrame();
  EXPECT_EQ(harness.pageFocus.back(), maps) << "the keyboard is in the page";
  EXPECT_EQ(urlsOf(switcher.entries("")).front(), "https://maps.example/");
}

TEST_F(PageSwitcherTest, WhatItDoesNotFindOpensInANewTileAsAnAddressOrASearch) {
  harness.start();
  PageSwitcher& switcher = harness.app().pageSwitcher();
  EXPECT_EQ(PageSwitcher::newTileLabel("  quill docs "),
            "Open \u201cquill docs\u201d in a new tile");
  switcher.openInNewTile("example.org");
  harness.settle();
  switcher.openInNewTile("two words");
  harness.settle();
  switcher.openInNewTile("   ");
  harness.settle();
  const auto urls = harness.tileUrls();
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[1], "https://example.org");
  EXPECT_NE(urls[0].find("two"), std::string::npos) << urls[0];
}

}  // namespace
}  // namespace quill
