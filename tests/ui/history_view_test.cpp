/*
 * Checks the history view by typing into it through the X server, as a user would, and reading
 * back its rows, its selection and its status text. The fixture records visits for two profiles on
 * a virtual clock and opens a tile of the first profile, whose history the view then lists. Keys
 * arrive after the call that sends them has returned, so each step waits for its effect before the
 * next. Forgetting changes the history itself, so later steps in a test build on what earlier ones
 * left.
 */
#include "ui/modals/history_view.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <string>
#include <vector>

#include "main_loop_wait.h"
#include "screen_test.h"
#include "xdotool.h"

namespace quill {
namespace {

using std::chrono::hours;
using testing::iterateUntil;
using testing::xdotool;
using Rows = std::vector<std::string>;

// The ids are the ones the visits and tiles below are given, and the first name appears in the
// view's heading.
AppConfig historyConfig() {
  AppConfig config;
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}};
  return config;
}

// The real screen and history view over the coordinator, driven by real keys; a visit of
// yesterday and two of today, and one of the other profile's.
class HistoryViewTest : public testing::ScreenTest {
 protected:
  HistoryViewTest() : ScreenTest(historyConfig(), 1000, 700) {
    views.registerFactory("browser/webview_view",
                          [](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            return Gtk::make_managed<Gtk::Label>("web:" + parameters.tileId);
                          });
  }
  // The keys go to whichever window has the focus, so without it the whole test would type
  // elsewhere. Being in SetUp, the fatal assertion can stop the test here.
  void SetUp() override {
    ASSERT_TRUE(iterateUntil([&] { return screen->get_mapped() && window.is_active(); }))
        << "the window manager gave no focus";
    harness->run(harness->app().browserController().openTile("https://start.test/", 1));
    BrowsingHistory& history = harness->app().history();
    history.recordVisit("https://www.site.test/old", 1);
    history.recordVisit("https://work.test/", 2);
    // More than twenty-four hours pass, so the two visits before this get an earlier date than the
    // two after it.
    harness->loop.advance(hours(25));
    history.recordVisit("https://site.test/new", 1);
    history.recordVisit("https://other.test/", 1);
    history.recordTitle("https://other.test/", "Other <Things>", 1);
  }
  // The focus sits on a text widget inside the search entry, not on the entry itself, hence the
  // test for an ancestor. Returns null if the focus never gets there, so callers assert the
  // result.
  HistoryView* open() {
    screen->openHistoryView();
    HistoryView* view = screen->historyView();
    if (view && until([&] {
          Gtk::Widget* focus = window.get_focus();
          return focus && focus->is_ancestor(view->searchEntry());
        }))
      return view;
    return nullptr;
  }
  // The rows as "Day" for a day's heading and the address for a visit.
  static Rows rowsOf(const HistoryView& view) {
    // A heading's own text is dropped, so the expected rows do not depend on the date.
    Rows rows;
    for (const HistoryView::Row& row : view.rows())
      rows.push_back(row.isHeading() ? "Day" : row.url);
    return rows;
  }
  bool keys(std::vector<std::string> names) {
    names.insert(names.begin(), "key");
    return xdotool(std::move(names));
  }
  TileManager& tiles() { return harness->app().tileManager(); }
};

TEST_F(HistoryViewTest, TypingFiltersTheDaysAndTheKeysChooseForgetAndOpen) {
  HistoryView* view = open();
  ASSERT_TRUE(view) << "typing goes to the search at once";
  EXPECT_EQ(view->heading().get_text(), "History of profile Personal");
  EXPECT_EQ(rowsOf(*view), (Rows{"Day", "https://other.test/", "https://site.test/new", "Day",
                                 "https://www.site.test/old"}))
      << "the other profile's visit is not listed";
  // Headings count in the row numbers: row 0 is the day, so the first visit is row 1.
  EXPECT_EQ(view->selectedRow(), 1u) << "the latest visit is chosen";

  ASSERT_TRUE(xdotool({"type", "site"}));
  ASSERT_TRUE(until([&] { return rowsOf(*view).size() == 4; }));
  EXPECT_EQ(rowsOf(*view),
            (Rows{"Day", "https://site.test/new", "Day", "https://www.site.test/old"}));
  ASSERT_TRUE(keys({"Down"}));
  // The filtered rows are day, visit, day, visit, so one step down from row 1 must land on row 3.
  ASSERT_TRUE(until([&] { return view->selectedRow() == 3u; })) << "the day's heading is passed";
  // Up and Down end on row 3 again. Left then puts the cursor before the "e" of "site", so Delete
  // has a letter to remove and leaves "sit".
  ASSERT_TRUE(keys({"Up", "Down", "Left", "Delete"}));
  ASSERT_TRUE(until([&] { return view->searchEntry().get_text() == "sit"; }))
      << "Delete before the end of the search edits it";
  EXPECT_EQ(rowsOf(*view).size(), 4u);
  // The cursor is now at the end of "sit", so this Delete goes to the list. The last visit goes,
  // and the heading of its emptied day with it: four rows become two.
  ASSERT_TRUE(keys({"Down", "Delete"}));
  ASSERT_TRUE(until([&] { return rowsOf(*view).size() == 2; }))
      << "Delete at the end of the search forgets the chosen visit";
  EXPECT_EQ(rowsOf(*view), (Rows{"Day", "https://site.test/new"}));
  EXPECT_EQ(view->status().get_text(), "Forgot 1 address.");

  const std::string active = *tiles().activeTileId();
  ASSERT_TRUE(keys({"ctrl+Return"}));
  ASSERT_TRUE(until([&] { return tiles().count() == 2; })) << "Control+Enter: a new tile";
  EXPECT_FALSE(screen->historyView()) << "the view closes";
  EXPECT_EQ(tiles().activeTile()->url, "https://site.test/new");
  EXPECT_EQ(tiles().activeTile()->profileId, 1);

  // The new tile had become the active one. Going back lets the plain Enter below be checked on
  // the first tile.
  tiles().switchToTile(active);
  view = open();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->searchEntry().get_text(), "") << "each opening starts a new search";
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(until([&] { return tiles().findTile(active)->url == "https://other.test/"; }))
      << "Enter: the active tile";
  EXPECT_FALSE(screen->historyView());
}

TEST_F(HistoryViewTest, ADaysOrASitesVisitsGoAtOnceAndEscapeCloses) {
  HistoryView* view = open();
  ASSERT_TRUE(view);
  ASSERT_TRUE(keys({"Down"}));
  ASSERT_TRUE(until([&] { return view->selectedRow() == 2u; }));
  // Row 2 is site.test, so its www address of the day before goes too. That day's heading has no
  // visit left, and five rows become two.
  ASSERT_TRUE(keys({"ctrl+Delete"}));
  ASSERT_TRUE(until([&] { return rowsOf(*view).size() == 2; }))
      << "Control+Delete forgets the site, with www and without";
  EXPECT_EQ(rowsOf(*view), (Rows{"Day", "https://other.test/"}));
  EXPECT_EQ(view->status().get_text(), "Forgot 2 addresses.");

  g_signal_emit_by_name(view->forgetButton(HistoryView::Forget::day).gobj(), "clicked");
  EXPECT_TRUE(rowsOf(*view).empty()) << "the button forgets the chosen day";
  EXPECT_FALSE(view->forgetButton(HistoryView::Forget::visit).get_sensitive())
      << "nothing left to forget";

  ASSERT_TRUE(keys({"Escape"}));
  EXPECT_TRUE(until([&] { return !screen->historyView(); }));
  harness->app().tileManager().switchToTile(tiles().tiles().front()->tileId);
  // The tile opened with profile 2 is now the active one, and the view lists that profile's
  // history instead of the first one's.
  harness->run(harness->app().browserController().openTile("about:blank", 2));
  view = open();
  ASSERT_TRUE(view);
  EXPECT_EQ(rowsOf(*view), (Rows{"Day", "https://work.test/"})) << "the Work tile's history";
}

}  // namespace
}  // namespace quill
