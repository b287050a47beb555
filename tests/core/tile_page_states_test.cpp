#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/page_texts.h"
#include "core/app/tile_page_states.h"

namespace quill {
namespace {

class TilePageStatesTest : public ::testing::Test {
 protected:
  TilePageStatesTest() {
    tiles.addListener([this] { pages.followTiles(); });
  }

  void open(const std::string& id, const std::string& url) { tiles.openTile(makeTile(id, url, 1)); }
  AddressFieldModel& field(const std::string& id) { return *pages.addressField(id); }

  TileManager tiles{4};
  std::vector<std::string> opened;
  int changes = 0;
  TilePageStates pages{tiles, [this](const std::string& id) { opened.push_back(id); },
                       [this] { ++changes; }};
};

TEST_F(TilePageStatesTest, RecordsOpenAndCloseWithTheirTiles) {
  open("a", "https://a.example/");
  open("b", "about:blank");
  EXPECT_EQ(opened, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(field("a").text(), "https://a.example/");
  EXPECT_EQ(field("b").text(), "") << "a blank tile's field is empty";
  EXPECT_EQ(pages.displayedUrl("a"), "https://a.example/");

  field("a").requestFocus();
  const auto kept = pages.addressField("a");
  tiles.closeTile("a");
  EXPECT_FALSE(pages.addressField("a"));
  EXPECT_FALSE(kept->hasFocus()) << "a closed tile's field gives up the focus";
  EXPECT_EQ(pages.displayedUrl("a"), "");
  EXPECT_EQ(opened.size(), 2u) << "closing opens nothing";
}

TEST_F(TilePageStatesTest, FieldsFollowTheirTileUnlessTheUserTypedOverThem) {
  open("a", "https://a.example/");
  open("b", "https://b.example/");
  field("b").textEditedByUser("typing", 6);
  tiles.updateTileUrl("a", "https://a.example/next");
  tiles.updateTileUrl("b", "https://b.example/next");
  EXPECT_EQ(field("a").text(), "https://a.example/next");
  EXPECT_EQ(field("b").text(), "typing");
  EXPECT_EQ(pages.displayedUrl("b"), "https://b.example/next");

  pages.addressFieldLeft("b");
  EXPECT_EQ(field("b").text(), "https://b.example/next") << "leaving gives the address back";

  pages.find("a")->fieldAwaitsCommit = true;
  tiles.updateTileUrl("a", "https://search.example/?q=a");
  EXPECT_EQ(field("a").text(), "https://a.example/next") << "waits for the commit";
}

TEST_F(TilePageStatesTest, AVeryLongAddressIsShownByItsBeginning) {
  const std::string longUrl = "https://a.example/" + std::string(100 * 1024, 'x');
  open("a", longUrl);
  const std::string shown = field("a").text();
  EXPECT_LT(shown.size(), 33u * 1024u);
  EXPECT_EQ(shown.substr(0, 18), "https://a.example/");
  EXPECT_EQ(pages.displayedUrl("a"), shown) << "the field counts as not typed over";
}

TEST_F(TilePageStatesTest, TitlesAndHoveredLinksAreCleanedAndReportedOnlyWhenTheyChange) {
  open("a", "https://a.example/");
  pages.titleChanged("a", "  A\ntitle ");
  const std::string title = pages.pageTitle("a");
  EXPECT_FALSE(title.empty());
  EXPECT_EQ(title.find('\n'), std::string::npos);
  EXPECT_EQ(changes, 1);
  pages.titleChanged("a", "  A\ntitle ");
  EXPECT_EQ(changes, 1) << "the same title again changes nothing";
  pages.linkHovered("a", "https://a.example/link");
  EXPECT_EQ(pages.hoveredLink("a"), "https://a.example/link");
  EXPECT_EQ(changes, 2);
  pages.titleChanged("gone", "title");
  pages.linkHovered("gone", "https://x.example/");
  EXPECT_EQ(changes, 2) << "a tile without a record has nothing to show";
  EXPECT_EQ(pages.pageTitle("gone"), "");
}

TEST_F(TilePageStatesTest, TheWindowTitleNamesTheActiveTilesPage) {
  EXPECT_EQ(pages.windowTitle(), kApplicationName);
  open("a", "https://a.example/");
  pages.titleChanged("a", "Page A");
  EXPECT_NE(pages.windowTitle().find("Page A"), std::string::npos);
  EXPECT_NE(pages.windowTitle().find(kApplicationName), std::string::npos);
}

}  // namespace
}  // namespace quill
