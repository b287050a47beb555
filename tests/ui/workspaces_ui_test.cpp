#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/adjustment.h>

#include <string>
#include <vector>

#include "main_loop_wait.h"
#include "screen_test.h"
#include "ui/modals/page_switcher_view.h"
#include "ui/tiles/keep_awake_toggle.h"
#include "ui/tiles/tile_workspace_menu.h"
#include "widget_search.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::iterateUntil;

// Two tiles fill a workspace: a third open closes one of them, and a full workspace takes no tile
// from elsewhere. The tests of the eviction notice, the kept bookmarks and the grip's menu count
// on this. The typed words take the place of %s in the search address, with a plus for each space.
AppConfig workspaceConfig() {
  AppConfig config;
  config.layout.tiles = 2;
  config.search.url = "https://search.example.invalid/?q=%s";
  return config;
}

// Finds the toggle by its type, so the search does not hang on its text or its place in the menu.
// Callers check the result for null.
KeepAwakeToggle* keepAwakeIn(Gtk::Widget& menu) {
  return dynamic_cast<KeepAwakeToggle*>(testing::findWidget(menu, [](Gtk::Widget& widget) {
    return dynamic_cast<KeepAwakeToggle*>(&widget) != nullptr;
  }));
}

// The real top bar, toasts and switcher over the coordinator; web views are labels.
class WorkspacesUiTest : public testing::ScreenTest {
 protected:
  WorkspacesUiTest() : ScreenTest(workspaceConfig(), 1000, 700) {
    views.registerFactory("browser/webview_view",
                          [](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            // The label is managed, so the container that takes it also frees it.
                            return Gtk::make_managed<Gtk::Label>("web:" + parameters.tileId);
                          });
  }
  void SetUp() override {
    // Being mapped is not enough: the tests about scrolling compare positions, which mean
    // something only once the screen has a width.
    ASSERT_TRUE(iterateUntil([&] { return screen->get_mapped() && screen->get_width() > 0; }));
  }
  TileManager& tiles() { return harness->app().tileManager(); }
  WorkspaceStrip& strip() { return screen->workspaceStrip(); }
  // Tests read activeTile right after this call, so the open has to be finished when run returns.
  void open(const std::string& url) {
    harness->run(harness->app().browserController().openTile(url));
  }
  // Emitting the signal runs the handlers without a pointer event, even on an insensitive button.
  // A test that cares about sensitivity has to check it separately.
  static void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
  // The texts of the tab's labels: dot, name, count, badge (when shown).
  std::vector<std::string> tabTexts(std::size_t index) {
    // Hidden labels and children of other kinds are left out, so a tab gives three texts without
    // its badge and four with it. The name is at index 1 and the count at index 2 either way. The
    // tab must exist, as its pointer is not checked.
    std::vector<std::string> texts;
    Gtk::Widget* box = strip().tab(index)->get_child();
    for (Gtk::Widget* child = box->get_first_child(); child; child = child->get_next_sibling()) {
      auto* label = dynamic_cast<Gtk::Label*>(child);
      if (label && label->get_visible()) texts.push_back(label->get_text());
    }
    return texts;
  }
};

TEST_F(WorkspacesUiTest, TheTopBarShowsEachWorkspaceWithItsNameCountColourAndBadge) {
  open("https://a/");
  EXPECT_TRUE(until([&] {
    return strip().tab(0) && tabTexts(0) == std::vector<std::string>{"○", "1", "1"};
  })) << "no colour, its number, one tile";
  EXPECT_TRUE(strip().tab(0)->has_css_class("active"));

  click(strip().addButton());
  ASSERT_TRUE(until([&] { return strip().tab(1) != nullptr; }));
  EXPECT_EQ(tiles().activeWorkspaceIndex(), 1u);
  EXPECT_TRUE(until([&] { return strip().tab(1)->has_css_class("active"); }));
  EXPECT_FALSE(strip().tab(0)->has_css_class("active"));
  // The first workspace is out of view by now, the added one being active, so a notice from its
  // tile shows as a badge, the fourth label.
  tiles().markNotified(tiles().workspaces()[0].tiles[0]->tileId);
  EXPECT_TRUE(until([&] { return tabTexts(0).size() == 4; })) << "the badge shows";

  strip().openMenu(1, true);
  ASSERT_TRUE(until([&] { return strip().menu().get_visible(); }));
  // The spaces around the name are there to be trimmed: the stored name is compared with plain
  // Mail.
  strip().nameEntry().set_text("  Mail  ");
  g_signal_emit_by_name(strip().nameEntry().gobj(), "activate");
  EXPECT_TRUE(until([&] { return !strip().menu().get_visible(); }));
  EXPECT_EQ(tiles().workspaces()[1].look.name, "Mail");
  EXPECT_TRUE(until([&] { return tabTexts(1).at(1) == "Mail"; }));
  EXPECT_EQ(tabTexts(1).at(2), "0");

  click(*strip().tab(0));
  EXPECT_TRUE(until([&] { return tabTexts(0).size() == 3; })) << "shown: the badge goes";
  EXPECT_EQ(tiles().activeWorkspaceIndex(), 0u);
}

TEST_F(WorkspacesUiTest, ManyWorkspacesScrollInTheBarAndTheShownOneComesIntoView) {
  // With the workspace that is there from the start this makes 15, so the last tab has index 14.
  for (int i = 0; i < 14; ++i)
    tiles().addWorkspace({"Project number " + std::to_string(i), "", {}});
  ASSERT_TRUE(until([&] { return strip().tab(14) != nullptr; }));
  EXPECT_LE(window.get_width(), 1000) << "the window is not widened";
  auto adjustment = strip().tabScroller().get_hadjustment();
  const auto inView = [&](std::size_t index) {
    // The bounds are relative to the scroller, so a tab is in view when it starts at 0 or later
    // and ends within the scroller's width. The half pixel allows for rounding. Bounds that cannot
    // be computed count as not in view, and until tries again.
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(GTK_WIDGET(strip().tab(index)->gobj()),
                                   GTK_WIDGET(strip().tabScroller().gobj()), &bounds))
      return false;
    return bounds.origin.x >= 0 &&
           bounds.origin.x + bounds.size.width <= strip().tabScroller().get_width() + 0.5;
  };
  EXPECT_TRUE(until([&] { return adjustment->get_value() > 0 && inView(14); }))
      << "the last one, shown, is scrolled to";
  tiles().switchToWorkspace(0);
  EXPECT_TRUE(until([&] { return inView(0); }));
}

TEST_F(WorkspacesUiTest, ClosingAWorkspaceOffersItBackAndUndoRestoresItsTiles) {
  open("https://keep/");
  tiles().addWorkspace({"Mail", "#1e88e5", std::nullopt});
  open("https://m/");
  ASSERT_TRUE(until([&] { return strip().tab(1) != nullptr; }));
  harness->run(harness->app().workspaces().closeWorkspace(1));
  ClosedWorkspaceToast& toast = screen->closedWorkspaceToast();
  ASSERT_TRUE(until([&] { return toast.get_reveal_child(); }));
  EXPECT_EQ(toast.text().get_text(), "Closed workspace \u201cMail\u201d and its tile");
  EXPECT_TRUE(until([&] { return strip().tab(1) == nullptr; }));
  click(toast.undoButton());
  // The workspace may be back before its tile is, so both are waited for before the tile's address
  // is read.
  EXPECT_TRUE(until([&] {
    return tiles().workspaces().size() == 2 && tiles().workspaces()[1].tiles.size() == 1;
  }));
  EXPECT_EQ(tiles().workspaces()[1].tiles[0]->url, "https://m/");
  EXPECT_TRUE(until([&] { return !toast.get_reveal_child(); }));
}

TEST_F(WorkspacesUiTest, TheEvictionNoticeNamesTheTileAndCanMoveItToANewWorkspace) {
  open("https://b/");
  // A new tile goes in at the front, so the order is now inbox, b. Moving index 0 to 1 makes it b,
  // inbox, and the third open then closes the inbox as the last tile.
  open("https://inbox.example/");
  harness->app().pageStates().titleChanged(tiles().activeTile()->tileId, "Inbox");
  tiles().moveTile(0, 1);  // the inbox is last, the next to go
  open("https://new/");
  EvictionToast& toast = screen->evictionToast();
  ASSERT_TRUE(until([&] { return toast.get_reveal_child(); }));
  EXPECT_EQ(toast.text().get_text(), "Closed \u201cInbox\u201d to make room");
  EXPECT_TRUE(toast.moveButton().get_visible());
  click(toast.moveButton());
  EXPECT_TRUE(until([&] { return tiles().workspaces().size() == 2; }));
  EXPECT_TRUE(until([&] { return tiles().workspaces()[1].tiles.size() == 1; }));
  EXPECT_EQ(tiles().workspaces()[1].tiles[0]->url, "https://inbox.example/");
  EXPECT_EQ(tiles().activeWorkspaceIndex(), 0u);
  // Three tiles are open in all, but count covers the shown workspace only: the new tile and b.
  EXPECT_EQ(tiles().count(), 2u) << "the new tile keeps its place";
}

TEST_F(WorkspacesUiTest, TheSwitcherFiltersAsTypedMarksTheLettersAndShowsTheChosenPage) {
  open("https://docs.example/");
  tiles().addWorkspace({"Work", "", std::nullopt});
  open("https://mail.example/");
  harness->app().pageStates().titleChanged(tiles().activeTile()->tileId, "Inbox <3>");
  // Going back to the first workspace puts the mail page out of view, so choosing it later has to
  // switch workspaces as well.
  tiles().switchToWorkspace(0);
  screen->openPageSwitcher();
  PageSwitcherView* view = screen->pageSwitcherView();
  ASSERT_TRUE(view);
  EXPECT_TRUE(until([&] {
    Gtk::Widget* focus = window.get_focus();
    return focus && focus->is_ancestor(view->searchEntry());
  })) << "typing goes to the search at once";
  EXPECT_EQ(view->rowTiles().size(), 2u) << "every open page, no new-tile row";

  // The letters match the Inbox title and not the docs page. The new-tile row, which appears once
  // something is typed, comes last and has an empty tile id.
  view->searchEntry().set_text("inb");
  ASSERT_EQ(view->rowTiles().size(), 2u) << "the match and the new-tile row";
  const std::string mail = tiles().workspaces()[1].tiles[0]->tileId;
  EXPECT_EQ(view->rowTiles()[0], mail);
  EXPECT_EQ(view->rowTiles()[1], "");
  // The marked range covers the first three letters. The title's own angle brackets are escaped,
  // so they show as text instead of being read as tags.
  EXPECT_EQ(markedMarkup("Inbox <3>", {{0, 3}}), "<b><u>Inb</u></b>ox &lt;3&gt;");

  view->takeSelected();
  EXPECT_FALSE(screen->pageSwitcherView()) << "the switcher closes";
  EXPECT_EQ(tiles().activeWorkspaceIndex(), 1u);
  EXPECT_EQ(tiles().activeTileId(), mail);
  EXPECT_TRUE(until([&] {
    harness->drawFrame();
    // Only the last entry counts, since other pages may have been given the keyboard earlier.
    return !harness->pageFocus.empty() && harness->pageFocus.back() == mail;
  })) << "the keyboard goes to the page";

  screen->openPageSwitcher();
  // The first view went away with its switcher, so the pointer has to be fetched again.
  view = screen->pageSwitcherView();
  ASSERT_TRUE(view);
  // No page matches these words, which leaves the new-tile row alone, and Enter takes it. The
  // words are no address, so they go to the search, and the result joins the mail page as the
  // second tile of its workspace.
  view->searchEntry().set_text("quill manual");
  ASSERT_EQ(view->rowTiles(), (std::vector<std::string>{""}));
  g_signal_emit_by_name(view->searchEntry().gobj(), "activate");
  EXPECT_TRUE(until([&] { return tiles().count() == 2; }));
  EXPECT_EQ(tiles().activeTile()->url, "https://search.example.invalid/?q=quill+manual");
}

TEST_F(WorkspacesUiTest, TheTabsMenuKeepsAllTilesAsBookmarksAndOpensThemAsAWorkspace) {
  open("https://b/");
  open("https://a/");
  strip().openMenu(0, false);
  ASSERT_TRUE(until([&] { return strip().menu().get_visible(); }));
  KeptWorkspacesSection& kept = strip().keptWorkspaces();
  EXPECT_TRUE(kept.listed().empty());
  click(kept.keepButton());
  ASSERT_EQ(kept.listed().size(), 1u);
  EXPECT_EQ(kept.status().get_text(), "Kept as bookmarks: 1 workspace.");

  // The shown workspace already holds its two tiles, so neither of the two kept pages finds room.
  click(*kept.openButton(0, WorkspaceBookmarks::Where::shownWorkspace));
  EXPECT_TRUE(until([&] { return kept.status().get_text().find("2 tiles did not open") == 0; }))
      << "the shown workspace is full: the menu says so and no tile closes";
  EXPECT_TRUE(strip().menu().get_visible());
  EXPECT_EQ(tiles().count(), 2u);

  click(*kept.openButton(0, WorkspaceBookmarks::Where::newWorkspace));
  ASSERT_TRUE(until([&] { return tiles().workspaces().size() == 2 && tiles().count() == 2; }));
  EXPECT_TRUE(until([&] { return !strip().menu().get_visible(); })) << "the menu closes";
  // New tiles go in at the front, so opening the kept pages from first to last would turn their
  // order round. Comparing the lists as they stand catches that.
  std::vector<std::string> urls;
  for (const TilePtr& tile : tiles().workspaces()[1].tiles) urls.push_back(tile->url);
  std::vector<std::string> before;
  for (const TilePtr& tile : tiles().workspaces()[0].tiles) before.push_back(tile->url);
  EXPECT_EQ(urls, before) << "the same pages in the same order";

  ASSERT_TRUE(until([&] { return strip().tab(1) != nullptr; }));
  // The kept workspaces are reached from another tab's menu this time: the list is shared, not
  // tied to the tab it was kept from.
  strip().openMenu(1, false);
  ASSERT_TRUE(until([&] { return strip().menu().get_visible(); }));
  click(*strip().keptWorkspaces().forgetButton(0));
  EXPECT_TRUE(until([&] { return strip().keptWorkspaces().listed().empty(); }));
  EXPECT_TRUE(harness->app().bookmarkStore().bookmarks().workspaces().empty());
}

TEST_F(WorkspacesUiTest, TheGripsMenuMovesTheTileNamesTheWorkspacesItCannotTakeAndKeepsItAwake) {
  open("https://b/");
  open("https://a/");
  tiles().addWorkspace({"Full", "", std::nullopt});
  open("https://x/");
  open("https://y/");
  tiles().switchToWorkspace(0);
  const std::string moved = tiles().activeTile()->tileId;
  Gtk::Window other;
  Gtk::Box grip;
  // The grip is declared after its window and so is destroyed before it, which is why the window
  // lets go of it at the end of the test.
  other.set_child(grip);
  other.present();
  {
    // The block ends the menu's life while the grip it hangs on still exists.
    TileWorkspaceMenu menu(grip, harness->app(), moved);
    menu.open();
    ASSERT_TRUE(until([&] { return menu.get_visible(); }));
    // A row's text is the workspace's number and then its name; one without a name shows its
    // number again, hence 1 twice. The row for Full is insensitive because x and y fill it.
    Gtk::Button* own = testing::findShownButton(menu, "1  1");
    Gtk::Button* full = testing::findShownButton(menu, "2  Full (full)");
    ASSERT_TRUE(own && full);
    EXPECT_FALSE(own->get_sensitive()) << "its own workspace";
    EXPECT_FALSE(full->get_sensitive());
    auto* keepAwake = keepAwakeIn(menu);
    ASSERT_TRUE(keepAwake);
    EXPECT_FALSE(keepAwake->get_active());
    keepAwake->set_active(true);
    EXPECT_TRUE(harness->app().tileSleeper().isKeptAwake(moved)) << "the user keeps it awake";
    Gtk::Button* fresh = testing::findShownButton(menu, "New workspace");
    ASSERT_TRUE(fresh);
    click(*fresh);
    EXPECT_TRUE(until([&] { return !menu.get_visible(); }));
  }
  ASSERT_EQ(tiles().workspaces().size(), 3u);
  EXPECT_EQ(tiles().workspaceIndexOf(moved), 2u);
  EXPECT_EQ(tiles().activeWorkspaceIndex(), 0u) << "the view stays where it was";
  EXPECT_TRUE(harness->app().tileSleeper().isKeptAwake(moved)) << "and stays so where it went";
  {
    // A second menu, built after the move, has to take the toggle's state from the app, as the
    // first menu and its widgets are gone.
    TileWorkspaceMenu menu(grip, harness->app(), moved);
    menu.open();
    ASSERT_TRUE(until([&] { return menu.get_visible(); }));
    auto* keepAwake = keepAwakeIn(menu);
    ASSERT_TRUE(keepAwake && keepAwake->get_active()) << "the menu shows it";
    menu.popdown();
  }
  other.unset_child();
}

TEST_F(WorkspacesUiTest, TheWelcomeScreenAndTheHelpListTheWorkspaceKeys) {
  // No tile has been opened in this test, so the tile area shows its welcome screen.
  ASSERT_TRUE(until([&] { return screen->tileArea().welcome() != nullptr; }));
  for (const char* keys : {"Ctrl+K", "Ctrl+N", "Ctrl+Alt+1…9", "Ctrl+Page Up / Page Down",
                           "Ctrl+Shift+Page Up / Page Down"}) {
    EXPECT_TRUE(testing::findLabel(*screen->tileArea().welcome(), keys)) << keys;
  }
  screen->openHelpDialog();
  ASSERT_TRUE(screen->dialog());
  EXPECT_TRUE(testing::findLabel(*screen->dialog(), "Find any open page"));
  EXPECT_TRUE(testing::findLabel(*screen->dialog(), "Double- or right-click its tab"));
  EXPECT_TRUE(testing::findLabel(*screen->dialog(), "Right-click its grip: Keep awake off screen"));
}

}  // namespace
}  // namespace quill
