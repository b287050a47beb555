/*
 * Checks who gets the keyboard focus, a tile's page or its address field, as tiles open, switch
 * and close and dialogs come and go. Tile changes reach the policy through listeners; its wishes
 * wait as queued actions until drawFrame() runs them and reports where the focus went. That gap
 * between wish and frame is what many of the tests use: whatever changes in between decides
 * whether a wish still counts.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/app/focus_policy.h"

namespace quill {
namespace {

// The policy alone over a real tile list; frames are drawn by hand.
class FocusPolicyTest : public ::testing::Test {
 protected:
  // The hooks are filled only here, after focus was constructed with them, so the policy has to
  // refer to this object and not to a copy.
  FocusPolicyTest() {
    hooks.afterNextFrame = [this](std::function<void()> action) {
      frames.push_back(std::move(action));
    };
    hooks.focusPage = [this](const std::string& id) { focused.push_back("page " + id); };
    hooks.clearUiFocus = [this] { ++uiFocusCleared; };
    tiles.addListener([this] { pages.followTiles(); });
    tiles.addListener([this] { focus.activeTileChanged(); });
  }

  void open(const std::string& id, const std::string& url) { tiles.openTile(makeTile(id, url, 1)); }
  // Draws a frame and says where the focus went.
  std::vector<std::string> drawFrame() {
    // Swapping the queue out first means that an action scheduling another one leaves it for the
    // next frame and does not disturb this loop.
    std::deque<std::function<void()>> due;
    due.swap(frames);
    for (auto& action : due) action();
    // Page entries are events since the last call and are cleared below, while a field entry is a
    // state, reported at each frame for as long as the field has the focus. Pages come first in
    // the result whatever the order in time.
    std::vector<std::string> result = focused;
    for (const TilePtr& tile : tiles.tiles()) {
      if (pages.addressField(tile->tileId)->hasFocus()) result.push_back("field " + tile->tileId);
    }
    focused.clear();
    return result;
  }

  ScreenHooks hooks;
  std::deque<std::function<void()>> frames;
  std::vector<std::string> focused;
  int uiFocusCleared = 0;
  TileManager tiles{4};
  // The callback names focus, which is constructed after pages; this works because it runs only
  // once a tile opens.
  TilePageStates pages{tiles, [this](const std::string& id) { focus.tileOpened(id); }, nullptr};
  FocusPolicy focus{tiles, pages, hooks};
};

TEST_F(FocusPolicyTest, ABlankOrFailedTileWishesForItsFieldAPageForItsPage) {
  open("page", "https://a.example/");
  open("blank", "about:blank");
  EXPECT_EQ(focus.focusWish("page"), FocusWish::page);
  EXPECT_EQ(focus.focusWish("blank"), FocusWish::addressField);
  // An unknown tile falls back to the address field.
  EXPECT_EQ(focus.focusWish("gone"), FocusWish::addressField);
  pages.find("page")->failure = NavigationFailure{"not found", "https://a.example/"};
  EXPECT_EQ(focus.focusWish("page"), FocusWish::addressField);
}

TEST_F(FocusPolicyTest, ANewTileFocusesItsFieldOnlyWhileItIsStillActive) {
  open("a", "https://a.example/");
  EXPECT_EQ(drawFrame(), (std::vector<std::string>{"page a"})) << "its page's wish comes last";
  open("b", "about:blank");
  EXPECT_EQ(drawFrame(), (std::vector<std::string>{"field b"}));
  open("c", "about:blank");
  // The wish for c is still queued when a becomes active, so at the frame it no longer counts.
  tiles.switchToTile("a");
  EXPECT_EQ(drawFrame(), (std::vector<std::string>{"page a"})) << "b was left before the frame";
}

TEST_F(FocusPolicyTest, WhileRestoringTilesOpenAndActivateWithoutTakingTheFocus) {
  focus.setRestoringTiles(true);
  open("a", "https://a.example/");
  open("b", "about:blank");
  // Restoring ends before the frame is drawn, so the empty result shows that the wishes were
  // dropped and not merely held back until later.
  focus.setRestoringTiles(false);
  EXPECT_TRUE(drawFrame().empty());
}

TEST_F(FocusPolicyTest, AWishThatYieldsGivesWayToAFieldTheUserFocused) {
  open("a", "https://a.example/");
  open("b", "https://b.example/");
  drawFrame();
  pages.addressField("a")->focusChangedByUser(true);
  focus.fulfilFocusWishAfterFrame("b", UserFocus::yieldTo);
  EXPECT_EQ(drawFrame(), (std::vector<std::string>{"field a"}));
  focus.fulfilFocusWishAfterFrame("b");
  EXPECT_EQ(drawFrame(), (std::vector<std::string>{"page b", "field a"}))
      << "without yielding the page takes the keys (the screen moves the focus)";
}

TEST_F(FocusPolicyTest, AnOpenDialogKeepsTheKeysUntilItCloses) {
  open("a", "https://a.example/");
  open("b", "about:blank");
  drawFrame();
  // The frame left the focus in this field, and it would otherwise show up in each result below.
  pages.addressField("b")->unfocus();
  for (const AppDialog dialog : {AppDialog::help, AppDialog::settings}) {
    focus.dialogOpened(dialog);
    EXPECT_TRUE(focus.dialogOpen(dialog));
    EXPECT_TRUE(focus.anyDialogOpen());
    focus.focusActiveAddressField();
    focus.focusPage("a");
    EXPECT_TRUE(drawFrame().empty());
    focus.dialogClosed(dialog);
    EXPECT_FALSE(focus.anyDialogOpen());
  }
  // Requests made while a dialog was open are not made up for later, so the focus has to be asked
  // for again.
  focus.focusActiveAddressField();
  EXPECT_EQ(drawFrame(), (std::vector<std::string>{"field b"}));
}

TEST_F(FocusPolicyTest, ClosingTheLastDialogGivesTheFocusBackToWhereItWasInTheActiveTile) {
  struct Case {
    std::string url;
    bool fieldFocused;
    std::vector<std::string> after;
  } cases[] = {
      {"https://a.example/", false, {"page t"}},
      {"https://a.example/", true, {"field t"}},
      {"about:blank", false, {"field t"}},
  };
  // In the third case the field had no focus before the dialog but gets it afterwards, because a
  // blank tile has no page worth returning to.
  for (const Case& c : cases) {
    const std::string label = c.url + (c.fieldFocused ? " from its field" : " from its page");
    open("t", c.url);
    drawFrame();
    if (c.fieldFocused)
      pages.addressField("t")->requestFocus();
    else
      pages.addressField("t")->unfocus();
    focus.dialogOpened(AppDialog::settings);
    // Stands in for the dialog taking the keys. The policy must have noted the field's focus when
    // the dialog opened, since it can no longer be read from the field.
    pages.addressField("t")->unfocus();
    // A second dialog opens while the field is unfocused and must not overwrite what was noted for
    // the first; otherwise the second case would end in the page instead of the field.
    focus.dialogOpened(AppDialog::help);
    focus.dialogClosed(AppDialog::help);
    EXPECT_TRUE(drawFrame().empty()) << label << ": the settings dialog still keeps the keys";
    focus.dialogClosed(AppDialog::settings);
    EXPECT_EQ(drawFrame(), c.after) << label;
    // Frees the id, so the next case can open its own tile as t.
    tiles.closeTile("t");
  }
}

TEST_F(FocusPolicyTest, AReopenedTileTakesTheFocusInItsPageNotItsField) {
  open("a", "https://a.example/");
  drawFrame();
  tiles.openTileAtIndex(makeTile("again", "https://b.example/", 1), 0);
  const auto field = pages.addressField("again");
  bool fieldFocused = false;
  // Catches even a brief focus during the frame, which drawFrame() would miss because it looks at
  // the fields only after the actions have run.
  field->addListener([&] { fieldFocused = fieldFocused || field->hasFocus(); });
  EXPECT_EQ(drawFrame(), (std::vector<std::string>{"page again"}));
  EXPECT_FALSE(fieldFocused) << "the field would open its completion list on the way";
  EXPECT_EQ(tiles.activeTileId(), "again");
}

TEST_F(FocusPolicyTest, APageTakingTheFocusActivatesItsTileInPlace) {
  open("a", "https://a.example/");
  open("b", "about:blank");
  drawFrame();
  focus.webviewFocused("a");
  EXPECT_EQ(tiles.activeTileId(), "a");
  // Focus held by the interface is cleared once, so the page and a field do not both claim the
  // keys.
  EXPECT_EQ(uiFocusCleared, 1);
  EXPECT_TRUE(drawFrame().empty()) << "the page already has the focus";
}

TEST_F(FocusPolicyTest, NothingIsFocusedAfterDispose) {
  open("a", "about:blank");
  // The new tile's wish is already queued here, and drawFrame() still runs what is queued, so the
  // action itself must do nothing after dispose().
  focus.dispose();
  EXPECT_TRUE(drawFrame().empty());
}

}  // namespace
}  // namespace quill
