/*
 * Keeps a workspace of tiles as a bookmark and opens it again, through a running app. The fixture
 * fills one workspace, WorkspaceBookmarks::keep turns it into a stored entry with an id, and open
 * uses that id to make tiles in a new workspace or in the shown one. The tests compare addresses
 * and profiles before and after, and read the saved file to see what reaches the disk.
 */
#include "core/app/workspace_bookmarks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;
using Pages = std::vector<std::pair<std::string, std::int64_t>>;

AppConfig threePlaces() {
  AppConfig config;
  // Three places match the three tiles the fixture opens, so its workspace is full and there is
  // room only after a tile is closed.
  config.layout.tiles = 3;
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}, {3, "Secret", "#000000"}};
  // Index 2 is the profile with id 3, the one used for c.example.
  config.profiles[2].isPrivate = true;
  return config;
}

Pages pagesOf(const Workspace& workspace) {
  Pages pages;
  for (const TilePtr& tile : workspace.tiles) pages.emplace_back(tile->url, tile->profileId);
  return pages;
}

// A workspace of three tiles in three profiles (one private) in the horizontal split.
class WorkspaceBookmarksTest : public testing::TempHomeTest {
 protected:
  WorkspaceBookmarksTest() : harness(threePlaces()) {
    harness.start();
    // A new tile goes to the front, so opening c, b, a gives the order a, b, c in shown.
    for (const auto& [url, profile] :
         Pages{{"https://c.example/", 3}, {"https://b.example/", 2}, {"https://a.example/", 1}})
      harness.run(harness.app().browserController().openTile(url, profile));
    harness.app().layoutManager().setLayout("split-horizontal");
    shown = pagesOf(tiles().workspaces()[0]);
  }
  TileManager& tiles() { return harness.app().tileManager(); }
  WorkspaceBookmarks& kept() { return harness.app().workspaceBookmarks(); }
  AppHarness harness;
  Pages shown;
};

TEST_F(WorkspaceBookmarksTest, KeepsTheTilesOrderProfilesAndLayoutAndOpensThemAsAWorkspace) {
  // The look is set before keeping, because the bookmark takes its name from the workspace at that
  // moment.
  tiles().setWorkspaceLook(0, {"Research", "", std::nullopt});
  const std::optional<std::int64_t> id = kept().keep(0);
  ASSERT_TRUE(id);
  ASSERT_EQ(shown.size(), 3u);
  const WorkspaceBookmark& made = harness.app().bookmarkStore().bookmarks().workspaces().at(0);
  EXPECT_EQ(made.name, "Research");
  EXPECT_EQ(made.layout, "split-horizontal");
  ASSERT_EQ(made.tiles.size(), 3u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(made.tiles[i].url, shown[i].first);
    EXPECT_EQ(made.tiles[i].profile, ProfileId(shown[i].second));
  }

  const auto opened = harness.run(kept().open(*id, WorkspaceBookmarks::Where::newWorkspace));
  EXPECT_EQ(opened.tiles, 3u);
  ASSERT_EQ(tiles().workspaces().size(), 2u);
  EXPECT_EQ(tiles().activeWorkspaceIndex(), 1u) << "the kept workspace is shown";
  EXPECT_EQ(pagesOf(tiles().workspaces()[1]), shown);
  EXPECT_EQ(tiles().workspaces()[1].look.name, "Research");
  EXPECT_EQ(harness.app().layoutManager().currentLayoutName(), "split-horizontal");

  // Saving is delayed, so the loop must pass kSaveDelay before the file is read. In memory the
  // bookmark has three tiles; the file has two, without the private one.
  harness.loop.advance(BrowserAppState::kSaveDelay);
  harness.settle();
  const std::string file = testing::readTextFile(BookmarkStore::path());
  const BookmarkCollection saved = BookmarkCollection::parse(file);
  ASSERT_EQ(saved.workspaces().size(), 1u);
  EXPECT_EQ(saved.workspaces()[0].tiles.size(), 2u) << "the private profile's tile stays out";
  EXPECT_EQ(file.find("c.example"), std::string::npos);
}

TEST_F(WorkspaceBookmarksTest, OpenedInTheShownWorkspaceTheyTakeOnlyTheFreePlaces) {
  const std::optional<std::int64_t> id = kept().keep(0);
  ASSERT_TRUE(id);
  harness.run(harness.app().browserController().closeTile(tiles().activeTileId()));
  harness.settle();
  const Pages before = pagesOf(tiles().workspaces()[0]);
  ASSERT_EQ(before.size(), 2u);
  // Three places less two open tiles leave one free, so one of the three kept pages opens and two
  // are counted as left out.
  const auto opened = harness.run(kept().open(*id, WorkspaceBookmarks::Where::shownWorkspace));
  EXPECT_EQ(opened.tiles, 1u);
  EXPECT_EQ(opened.leftOut, 2u) << "no tile is closed to make room";
  const Pages after = pagesOf(tiles().workspaces()[0]);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(Pages(after.begin(), after.begin() + 2), before);
  EXPECT_EQ(after[2], shown[0]) << "at the end, the kept workspace's first page";

  const std::string blank = "about:blank";
  tiles().addWorkspace({"Empty", "", std::nullopt});
  harness.run(harness.app().browserController().openTile(blank));
  EXPECT_FALSE(kept().keep(1)) << "a workspace of blank tiles keeps nothing";
  EXPECT_TRUE(kept().forget(*id));
  // An id that was forgotten opens no tiles and is not an error.
  EXPECT_EQ(harness.run(kept().open(*id, WorkspaceBookmarks::Where::newWorkspace)).tiles, 0u);
}

}  // namespace
}  // namespace quill
