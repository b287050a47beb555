#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "core/config/session_store.h"
#include "temp_home.h"

namespace quill {
namespace {

// Tiles 0 and 2 show pages, tile 1 is blank; tile 0 is active and nothing has the focus.
class KeyboardFocusTest : public testing::TempHomeTest {
 protected:
  KeyboardFocusTest() {
    harness.start();
    for (const char* url : {"https://c.example/", "about:blank", "https://a.example/"})
      harness.run(app().browserController().openTile(url));
    ids = harness.tileIds();
    harness.drawFrame();
    for (const std::string& id : ids) app().pageStates().addressField(id)->unfocus();
    harness.pageFocus.clear();
  }

  BrowserAppState& app() { return harness.app(); }
  AddressFieldModel& field(std::size_t index) {
    return *app().pageStates().addressField(ids[index]);
  }
  // Where the focus was sent, as "page 2" or "field 1", over the next frame.
  std::vector<std::string> focusAfterFrame() {
    harness.pageFocus.clear();
    harness.drawFrame();
    std::vector<std::string> sent;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (field(i).hasFocus()) sent.push_back("field " + std::to_string(i));
    }
    for (const std::string& id : harness.pageFocus)
      sent.push_back("page " + std::to_string(std::find(ids.begin(), ids.end(), id) - ids.begin()));
    return sent;
  }

  testing::AppHarness harness;
  std::vector<std::string> ids;
};

TEST_F(KeyboardFocusTest, ATileMadeActiveByTheKeyboardGetsTheFocusInItsPageOrBlankField) {
  struct Case {
    std::size_t index;
    std::vector<std::string> focus;
  } cases[] = {{1, {"field 1"}}, {2, {"page 2"}}, {0, {"page 0"}}, {1, {"field 1"}}};
  for (const Case& c : cases) {
    harness.pageFocus.clear();
    app().tileManager().switchToIndex(static_cast<std::int64_t>(c.index));
    EXPECT_TRUE(harness.pageFocus.empty()) << "only once the tile has been drawn";
    EXPECT_EQ(focusAfterFrame(), c.focus) << "tile " << c.index;
    EXPECT_EQ(app().focus().focusWish(ids[c.index]),
              c.index == 1 ? FocusWish::addressField : FocusWish::page);
  }

  // A page that failed shows its error: the field is where the user goes on.
  harness.host.sendEvent("navigationError", Value::map({{"tileId", ids[2]},
                                                        {"url", "https://c.example/"},
                                                        {"domain", "NSURLErrorDomain"},
                                                        {"code", std::int64_t{-1004}},
                                                        {"message", "refused"}}));
  harness.settle();
  app().tileManager().switchToIndex(2);
  EXPECT_EQ(focusAfterFrame(), (std::vector<std::string>{"field 2"}));
}

TEST_F(KeyboardFocusTest, FocusIsNeverSentToATileThatIsNoLongerActive) {
  // Ctrl+T, then Ctrl+3 before the new tile has been drawn.
  harness.run(app().browserController().openTile());
  ids = harness.tileIds();
  app().tileManager().switchToIndex(3);
  EXPECT_EQ(focusAfterFrame(), (std::vector<std::string>{"page 3"}));

  // Ctrl+2 then Ctrl+1 within one frame.
  app().tileManager().switchToIndex(2);
  app().tileManager().switchToIndex(1);
  EXPECT_EQ(focusAfterFrame(), (std::vector<std::string>{"page 1"}));
}

TEST_F(KeyboardFocusTest, APressOrFocusInAPageTileLeavesTheFocusWhereItWent) {
  field(0).requestFocus();
  app().focus().activateTileInPlace(ids[2]);
  EXPECT_EQ(app().tileManager().activeTileId(), ids[2]);
  EXPECT_FALSE(field(0).hasFocus());
  EXPECT_TRUE(focusAfterFrame().empty());
  // A blank tile's field takes the focus however the tile became active.
  app().focus().activateTileInPlace(ids[1]);
  EXPECT_EQ(focusAfterFrame(), (std::vector<std::string>{"field 1"}));
  // A click into a page, reported by the host, leaves the focus there too.
  harness.host.sendEvent("webviewFocus", Value::map({{"tileId", ids[0]}}));
  harness.settle();
  EXPECT_TRUE(focusAfterFrame().empty());
  EXPECT_EQ(app().tileManager().activeTileId(), ids[0]);
}

TEST_F(KeyboardFocusTest, TheAddressFieldKeyFocusesTheActiveFieldAndEscapeGoesBackToThePage) {
  app().tileManager().switchToIndex(2);
  harness.drawFrame();
  harness.pageFocus.clear();
  // F6 goes through the keyboard like any other key.
  EXPECT_TRUE(harness.keyboard.dispatch({KeyEvent::Type::down, "F6", "", false}));
  EXPECT_TRUE(field(2).hasFocus());
  EXPECT_EQ(field(2).selectionStart(), 0);
  EXPECT_EQ(field(2).selectionEnd(), static_cast<int>(std::string("https://c.example/").size()));
  EXPECT_FALSE(field(0).hasFocus());

  field(2).textEditedByUser("something else", 14);
  app().focus().cancelAddressEdit(ids[2]);
  EXPECT_EQ(field(2).text(), "https://c.example/");
  EXPECT_FALSE(field(2).hasFocus());
  EXPECT_EQ(harness.pageFocus, std::vector<std::string>{ids[2]}) << "at once, no frame needed";

  // A blank tile has no page: the field keeps the focus, emptied and selected.
  app().tileManager().switchToIndex(1);
  harness.drawFrame();
  harness.pageFocus.clear();
  field(1).textEditedByUser("abc", 3);
  app().focus().cancelAddressEdit(ids[1]);
  EXPECT_EQ(field(1).text(), "");
  EXPECT_TRUE(field(1).hasFocus());
  EXPECT_TRUE(harness.pageFocus.empty());
}

TEST_F(KeyboardFocusTest, LeavingTheFieldRestoresTheAddressUnlessSubmitted) {
  field(0).requestFocus();
  field(0).textEditedByUser("typed", 5);
  app().pageStates().addressFieldLeft(ids[0]);
  EXPECT_EQ(field(0).text(), "https://a.example/");

  field(0).requestFocus();
  app().navigation().submitUrl(*app().tileManager().findTile(ids[0]), "example.com");
  app().pageStates().addressFieldLeft(ids[0]);
  // The field shows the page the tile displays; the submitted address is loading.
  EXPECT_EQ(field(0).text(), "https://a.example/");
  EXPECT_EQ(app().pageStates().loadingUrl(ids[0]), "https://example.com");
  EXPECT_EQ(focusAfterFrame(), (std::vector<std::string>{"page 0"}))
      << "the page takes the keys after a submission";
  harness.settle();  // the navigation the submission started ends with the test
}

TEST_F(KeyboardFocusTest, AnOpenDialogKeepsTheKeys) {
  for (const AppDialog dialog : {AppDialog::help, AppDialog::settings}) {
    app().focus().dialogOpened(dialog);
    app().tileManager().switchToIndex(2);
    EXPECT_TRUE(focusAfterFrame().empty());
    app().tileManager().switchToIndex(0);
    EXPECT_TRUE(focusAfterFrame().empty());
    app().focus().dialogClosed(dialog);
  }
}

// The start focuses the first restored page after its first frame, unless the user has clicked
// into an address field by then (keys typed there must stay there).
TEST(RestoredFocusTest, TheStartFocusesTheFirstPageUnlessTheUserFocusedAFieldFirst) {
  for (const bool userClicks : {false, true}) {
    testing::TempHome home;
    testing::writeTextFile(
        sessionPath(),
        R"({"workspaces": [{"tiles": [{"url": "https://a.example/"}, {"url": "https://b.example/"}]}]})");
    testing::AppHarness harness;
    harness.start();
    const std::vector<std::string> ids = harness.tileIds();
    ASSERT_EQ(ids.size(), 2u);
    AddressFieldModel& second = *harness.app().pageStates().addressField(ids[1]);
    if (userClicks) second.focusChangedByUser(true);
    harness.drawFrame();
    harness.settle();
    if (userClicks) {
      EXPECT_TRUE(harness.pageFocus.empty());
      EXPECT_TRUE(second.hasFocus());
    } else {
      EXPECT_EQ(harness.pageFocus, (std::vector<std::string>{ids[0]}));
    }
  }
}

}  // namespace
}  // namespace quill
