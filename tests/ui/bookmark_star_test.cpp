/*
 * Tests the bookmark star in a real tile bar: when its tooltip is set, and how its editor adds,
 * changes and removes a bookmark in the store. SetUp opens one page and sends its title as a host
 * event, so every test starts from an unbookmarked page called Docs. From there a test works the
 * star by key press or activation, waits for the editor to open or close, and then looks the
 * bookmark up again in the store. The keyboard test sends real X events, so its window must be
 * active first.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>

#include "core/bookmarks/bookmark_store.h"
#include "main_loop_wait.h"
#include "screen_test.h"
#include "ui/app/key_event_adapter.h"
#include "ui/tiles/tile_view.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::iterateUntil;

// Two tiles share the screen, so the blank tile and the earlier page can both be mapped in the
// last test.
AppConfig starConfig() {
  AppConfig config;
  config.layout.tiles = 2;
  return config;
}

// The star in a real tile bar over the coordinator; the host's web view is a label.
class BookmarkStarTest : public testing::ScreenTest {
 protected:
  BookmarkStarTest() : ScreenTest(starConfig(), 900, 600) {
    views.registerFactory("browser/webview_view", [](const EmbeddedViewParameters&) {
      return static_cast<Gtk::Widget*>(Gtk::make_managed<Gtk::Label>("web"));
    });
  }
  void SetUp() override {
    // Waits for a mapped window with a real width before any tile is opened. This sits in SetUp
    // because fatal assertions cannot be used in a constructor.
    ASSERT_TRUE(iterateUntil([&] { return screen->get_mapped() && screen->get_width() > 0; }));
    harness->run(harness->app().browserController().openTile("https://docs.test/a"));
    tileId = harness->app().tileManager().tiles().front()->tileId;
    ASSERT_TRUE(until([&] { return screen->tileArea().tileView(tileId) != nullptr; }));
    // Stands for the web view reporting its title; the editor later offers "Docs" as the
    // bookmark's name.
    harness->host.sendEvent("titleChanged", Value::map({{"tileId", tileId}, {"title", "Docs"}}));
    harness->settle();
  }
  BookmarkStarButton& star() { return screen->tileArea().tileView(tileId)->bookmarkStar(); }
  // Null when the page is not bookmarked. The tests look it up afresh after each edit and do not
  // hold on to the pointer.
  const Bookmark* kept() {
    return harness->app().bookmarkStore().bookmarks().find(ProfileId(1), "https://docs.test/a");
  }

  std::string tileId;
};

// Each tooltip set asks the X server where the pointer is, and every refresh shows the star.
TEST_F(BookmarkStarTest, TheStarsTooltipIsSetOnlyWhenThePageIsBookmarkedOrNoLonger) {
  int tooltipsSet = 0;
  // The swapped form passes the counter as the handler's first argument, and the plus turns the
  // lambda into a plain function pointer for the cast.
  const gulong handler =
      g_signal_connect_swapped(star().gobj(), "notify::tooltip-text",
                               G_CALLBACK(+[](int* count) { ++*count; }), &tooltipsSet);
  Bookmark bookmark;
  bookmark.url = "https://docs.test/a";
  // The star is already in this state after SetUp, so showing it twice more must leave the count
  // at 0. Filling it makes 1, however often it is repeated, and emptying it makes 2.
  star().show(true, std::nullopt);
  star().show(true, std::nullopt);
  EXPECT_EQ(tooltipsSet, 0) << "unchanged";
  star().show(true, bookmark);
  star().show(true, bookmark);
  EXPECT_EQ(tooltipsSet, 1);
  EXPECT_TRUE(star().filled());
  star().show(true, std::nullopt);
  EXPECT_EQ(tooltipsSet, 2);
  EXPECT_EQ(star().get_tooltip_text(), "Bookmark this page (Ctrl+D)");
  // The counter is a local while the star outlives the test body, so a later notification would
  // write to a dead variable.
  g_signal_handler_disconnect(star().gobj(), handler);
}

TEST_F(BookmarkStarTest, CtrlDKeepsThePageAndOpensTheEditorWhoseChangesAreKeptOnEnter) {
  KeyEventAdapter keys{window, harness->keyboard};
  // The key presses below go to whichever window has the focus, so they must wait until this one
  // is active.
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  ASSERT_TRUE(until([&] { return star().get_mapped(); }));
  EXPECT_FALSE(star().filled());

  ASSERT_TRUE(testing::xdotool({"key", "ctrl+d"}));
  ASSERT_TRUE(until([&] { return star().editor().get_visible() && star().filled(); }));
  ASSERT_NE(kept(), nullptr);
  EXPECT_EQ(std::string(star().titleEntry().get_text()), "Docs") << "the page's title";
  // A GTK 4 entry hands the focus to a text widget inside it, so a focused descendant counts as
  // well as the entry itself.
  ASSERT_TRUE(until([&] {
    Gtk::Widget* focus = window.get_focus();
    return focus && (focus == &star().titleEntry() || focus->is_ancestor(star().titleEntry()));
  })) << "typing goes to the title";

  ASSERT_TRUE(testing::xdotool({"type", "Guide"}));  // over the selected title
  ASSERT_TRUE(until([&] { return std::string(star().titleEntry().get_text()) == "Guide"; }));
  star().tagsEntry().grab_focus();
  ASSERT_TRUE(testing::xdotool({"type", "ref, work"}));
  ASSERT_TRUE(until([&] { return std::string(star().tagsEntry().get_text()) == "ref, work"; }));
  ASSERT_TRUE(testing::xdotool({"key", "Return"}));
  ASSERT_TRUE(until([&] { return !star().editor().get_visible(); }));
  ASSERT_NE(kept(), nullptr);
  EXPECT_EQ(kept()->title, "Guide");
  // The typed "ref, work" is split at the comma and the space after it is dropped.
  EXPECT_EQ(kept()->tags, (std::vector<std::string>{"ref", "work"}));

  // The filled star edits the same bookmark; Remove takes it away and empties the star.
  star().activate();
  ASSERT_TRUE(until([&] { return star().editor().get_visible(); }));
  EXPECT_EQ(std::string(star().titleEntry().get_text()), "Guide");
  star().removeButton().activate();
  ASSERT_TRUE(until([&] { return !star().editor().get_visible() && !star().filled(); }));
  EXPECT_EQ(kept(), nullptr);
}

TEST_F(BookmarkStarTest, TheStarIsHiddenOnABlankTileAndAClickOpensTheEditorToo) {
  harness->run(harness->app().browserController().openTile("about:blank"));
  // The newly opened tile is at the front of the list, while tileId and star() still refer to the
  // page from SetUp.
  const std::string blank = harness->app().tileManager().tiles().front()->tileId;
  ASSERT_TRUE(until([&] { return screen->tileArea().tileView(blank) != nullptr; }));
  harness->settle();
  ASSERT_TRUE(until([&] { return screen->tileArea().tileView(blank)->get_mapped(); }));
  EXPECT_FALSE(screen->tileArea().tileView(blank)->bookmarkStar().get_visible());

  ASSERT_TRUE(until([&] { return star().get_mapped(); }));
  star().activate();
  ASSERT_TRUE(until([&] { return star().editor().get_visible() && star().filled(); }));
  // Done closes the editor with nothing typed, so the bookmark keeps the page's title.
  star().doneButton().activate();
  ASSERT_TRUE(until([&] { return !star().editor().get_visible(); }));
  ASSERT_NE(kept(), nullptr);
  EXPECT_EQ(kept()->title, "Docs");
}

}  // namespace
}  // namespace quill
