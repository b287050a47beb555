/*
 * Tests workspaces at three levels. The WorkspaceModel tests use a bare TileManager, with a
 * LayoutManager where layouts matter, and need no app. The WorkspacesTest cases run a whole app
 * with a fake host and a temporary home, so that commands, keys, undo, eviction and the session
 * file are seen working together. The last tests check plain functions: the text of the eviction
 * notice and the parsing of workspace keys from session text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "core/config/session_store.h"
#include "core/layout/workspace_layouts.h"
#include "core/notifications/eviction_notice_text.h"
#include "core/tiles/tile_manager.h"
#include "temp_home.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::AppHarness;
using testing::readTextFile;
using testing::writeTextFile;

TilePtr tile(const std::string& id) {
  return makeTile(id, "https://" + id + ".example/", 1);
}

std::vector<std::string> idsIn(const Workspace& workspace) {
  std::vector<std::string> ids;
  for (const TilePtr& t : workspace.tiles) ids.push_back(t->tileId);
  return ids;
}

using Ids = std::vector<std::string>;

TEST(WorkspaceModel, EachWorkspaceKeepsItsTilesAndActiveTileWhileTheTileCommandsActOnTheShownOne) {
  // The maximum of 2 counts per workspace, so three tiles can be open in all once there are two
  // workspaces.
  TileManager tiles{2};
  tiles.openTile(tile("a"));
  tiles.openTile(tile("b"));
  // Changes which tile is active but not the order: b was opened last and stays first, as the
  // check of (b, a) shows further down.
  tiles.switchToTile("a");
  EXPECT_FALSE(tiles.canOpenNewTile());
  EXPECT_EQ(tiles.addWorkspace(), 1u);
  EXPECT_EQ(tiles.count(), 0u) << "a new workspace is empty and shown";
  EXPECT_TRUE(tiles.canOpenNewTile()) << "each workspace has the whole maximum";
  tiles.openTile(tile("c"));
  EXPECT_EQ(tiles.findTile("a")->tileId, "a") << "found in any workspace";
  EXPECT_EQ(tiles.indexOf("a"), std::nullopt) << "places are the shown workspace's";
  EXPECT_EQ(tiles.allTiles().size(), 3u);

  tiles.switchToWorkspace(0);
  EXPECT_EQ(idsIn(tiles.activeWorkspace()), (Ids{"b", "a"}));
  EXPECT_EQ(tiles.activeTileId(), "a") << "the workspace's own active tile";
  // Tiles are closed by id wherever they are, and closing one in a hidden workspace does not bring
  // that workspace into view.
  tiles.closeTile("c");  // in the other workspace
  EXPECT_TRUE(tiles.workspaces()[1].tiles.empty());
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 0u);

  tiles.switchToTile("c");
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 0u) << "a closed tile shows nothing";
  tiles.switchToWorkspace(1);
  tiles.openTile(tile("d"));
  tiles.switchToWorkspace(0);
  tiles.switchToTile("d");
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 1u) << "showing a tile shows its workspace";
}

TEST(WorkspaceModel, MovingAndTakingWorkspacesKeepsTheRightOneShown) {
  TileManager tiles{2};
  tiles.openTile(tile("a"));
  tiles.openTile(tile("b"));
  // With false as the second argument the workspace is added at the end but the shown one stays.
  tiles.addWorkspace({"Mail", "#ff0000", 3}, false);
  tiles.addWorkspace({}, false);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 0u) << "added without showing";
  EXPECT_EQ(workspaceLabel(tiles.workspaces()[1], 1), "Mail");
  // An unnamed workspace is labelled by its place counted from one, so index 2 reads "3".
  EXPECT_EQ(workspaceLabel(tiles.workspaces()[2], 2), "3");

  // The order is b, a with b active. Once b has left, a has to become active, or the source would
  // point at a tile it no longer holds.
  EXPECT_TRUE(tiles.moveTileToWorkspace("b", 1));
  EXPECT_EQ(idsIn(tiles.workspaces()[0]), (Ids{"a"}));
  EXPECT_EQ(tiles.activeTileId(), "a") << "the source's active tile follows";
  EXPECT_EQ(tiles.workspaces()[1].activeTileId, "b");
  EXPECT_FALSE(tiles.moveTileToWorkspace("b", 1)) << "already there";
  // This empties workspace 0 and brings workspace 1 to b and a, its maximum of two. That is why e
  // is refused below, while c is refused because it is already there.
  EXPECT_TRUE(tiles.moveTileToWorkspace("a", 1));
  tiles.switchToWorkspace(1);
  tiles.openTile(tile("c"));
  EXPECT_FALSE(tiles.moveTileToWorkspace("c", 1));
  tiles.switchToWorkspace(0);
  tiles.openTile(tile("e"));
  EXPECT_FALSE(tiles.moveTileToWorkspace("e", 1)) << "a full workspace takes no tile";

  // The last workspace is shown when it is taken, so there is no next one to move to and index 1
  // becomes the shown one.
  tiles.switchToWorkspace(2);
  const std::string lastId = tiles.workspaces()[2].workspaceId;
  auto taken = tiles.takeWorkspace(2);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->workspaceId, lastId);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 1u) << "the one before is shown";
  // Taking a workspace in front of the shown one moves the shown index from 1 to 0. Without that
  // shift the index would point past the end.
  tiles.takeWorkspace(0);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 0u) << "still the same workspace, one place on";
  EXPECT_EQ(tiles.activeWorkspace().look.name, "Mail");
  // Taking the only workspace leaves a fresh empty one with the default look, which keeps
  // activeWorkspace valid at all times.
  tiles.takeWorkspace(0);
  ASSERT_EQ(tiles.workspaces().size(), 1u) << "there is always one";
  EXPECT_TRUE(tiles.workspaces()[0].tiles.empty());
  EXPECT_EQ(tiles.workspaces()[0].look, WorkspaceLook{});
}

TEST(WorkspaceModel, ANotificationMarksAHiddenWorkspaceUntilItIsShown) {
  TileManager tiles{4};
  tiles.openTile(tile("a"));
  tiles.addWorkspace();
  tiles.openTile(tile("b"));
  tiles.markNotified("b");
  EXPECT_FALSE(tiles.workspaces()[1].notified) << "the shown workspace needs no mark";
  // Tile a is in workspace 0, which is hidden since addWorkspace showed the new one. The mark
  // belongs to the workspace, not to the tile, and showing the workspace clears it.
  tiles.markNotified("a");
  EXPECT_TRUE(tiles.workspaces()[0].notified);
  tiles.switchToWorkspace(0);
  EXPECT_FALSE(tiles.workspaces()[0].notified);
}

TEST(WorkspaceModel, EachWorkspaceKeepsItsOwnLayoutAndSizes) {
  TileManager tiles{4};
  LayoutConfig config;
  config.defaultLayout = "grid";
  LayoutManager layout{config};
  // This object links the two managers: when the shown workspace changes, the layout and sizes of
  // the old one are put aside and those of the new one are set. Without it nothing here would
  // carry a switch in tiles over to layout.
  WorkspaceLayouts layouts{tiles, layout};
  LayoutSharesByName shares{{"split-vertical", LayoutShares{0.7, {}, {}}}};
  layout.setAllShares(shares);
  layout.setLayout("split-vertical");
  tiles.addWorkspace();
  EXPECT_EQ(layout.currentLayoutName(), "grid") << "a new workspace starts as the settings say";
  EXPECT_TRUE(layout.allShares().empty());
  layout.setLayout("split-horizontal");
  tiles.switchToWorkspace(0);
  EXPECT_EQ(layout.currentLayoutName(), "split-vertical");
  EXPECT_EQ(layout.allShares(), shares);
  // A hidden workspace's layout is looked up by workspace id, since the LayoutManager holds only
  // the shown one's.
  EXPECT_EQ(layouts.layoutOf(tiles.workspaces()[1].workspaceId).layout, "split-horizontal");
  tiles.takeWorkspace(1);
  tiles.addWorkspace({}, false);
  EXPECT_EQ(layouts.layoutOf(tiles.workspaces()[1].workspaceId).layout, "grid")
      << "a closed workspace's layout is forgotten";
}

// Each test builds its own harness, so one can pass its own config and another can run two in turn
// over the same home, where the second finds the session file of the first.
class WorkspacesTest : public testing::TempHomeTest {
 protected:
  // Lists the address and restored state of each web view the host was asked to create, in order
  // of the calls, so pages opened again appear at the end.
  static std::vector<std::pair<std::string, std::string>> createdStates(AppHarness& harness) {
    std::vector<std::pair<std::string, std::string>> created;
    for (const auto& call : harness.host.calls()) {
      if (call.method == "createWebView")
        created.emplace_back(call.arguments.stringOr("url"),
                             call.arguments.stringOr("sessionState"));
    }
    return created;
  }
  static std::vector<std::string> urlsIn(const Workspace& workspace) {
    std::vector<std::string> urls;
    for (const TilePtr& t : workspace.tiles) urls.push_back(t->url);
    return urls;
  }
  // Each open tile's page answers "state of" its address as its back/forward list.
  static void giveStates(AppHarness& harness) {
    // States are stored by tile id, so this covers only tiles open at the time of the call. It
    // must run after opening them and before the step that closes or evicts one.
    for (const TilePtr& t : harness.app().tileManager().allTiles())
      harness.host.sessionStates[t->tileId] = "state of " + t->url;
  }
  static void open(AppHarness& harness, const std::string& url) {
    harness.run(harness.app().browserController().openTile(url));
  }
};

TEST_F(WorkspacesTest, NewTilesStartInTheWorkspacesProfileAndLinksKeepTheirSourcesProfile) {
  AppHarness harness;
  harness.start();
  TileManager& tiles = harness.app().tileManager();
  open(harness, "https://first/");
  tiles.addWorkspace({"Work", "", 2});
  open(harness, "https://work/");
  EXPECT_EQ(tiles.activeTile()->profileId, 2);
  // The new tile gets profile 1 although its workspace has profile 2, so the workspace's profile
  // is only a default for tiles opened without one.
  harness.run(harness.app().browserController().openTileAfter(tiles.activeTile()->tileId, 1,
                                                              "https://link/"));
  EXPECT_EQ(tiles.activeTile()->profileId, 1) << "a page's link keeps its tile's profile";
  harness.run(harness.app().browserController().openTile("https://x/", 3));
  EXPECT_EQ(tiles.activeTile()->profileId, 3) << "a profile asked for wins";
}

TEST_F(WorkspacesTest, MovingTheActiveTilePastTheEndsMakesAWorkspaceThereAndFollowsTheTile) {
  AppHarness harness;
  harness.start();
  TileManager& tiles = harness.app().tileManager();
  WorkspaceActions& actions = harness.app().workspaces();
  open(harness, "https://b/");
  open(harness, "https://a/");
  // The tile a was opened last and is active. There is no workspace after the only one, so moving
  // by 1 makes it first.
  EXPECT_TRUE(actions.moveActiveTile(1));
  ASSERT_EQ(tiles.workspaces().size(), 2u);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 1u);
  EXPECT_EQ(tiles.activeTile()->url, "https://a/");
  // Back in workspace 0 the tile goes to the end, after b. The workspace it left is now empty but
  // is not removed.
  EXPECT_TRUE(actions.moveActiveTile(-1));
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 0u);
  EXPECT_EQ(urlsIn(tiles.workspaces()[0]), (std::vector<std::string>{"https://b/", "https://a/"}));
  // Moving before the first workspace puts a new one in front. The three are then the new one with
  // a, the one with b, and the empty one left from the first move.
  EXPECT_TRUE(actions.moveActiveTile(-1));
  ASSERT_EQ(tiles.workspaces().size(), 3u) << "a new first workspace";
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 0u);
  EXPECT_EQ(urlsIn(tiles.workspaces()[0]), (std::vector<std::string>{"https://a/"}));
  actions.showNeighbour(-1);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 2u) << "round from the first to the last";
  actions.showNeighbour(1);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 0u);
  // Two tiles were opened, and after three moves there are still just two web views.
  EXPECT_EQ(harness.host.webViews().size(), 2u) << "moving a tile keeps its page";
}

TEST_F(WorkspacesTest, AClosedWorkspaceComesBackWholeWithUndoUntilItsOfferEnds) {
  AppHarness harness;
  harness.start();
  TileManager& tiles = harness.app().tileManager();
  WorkspaceActions& actions = harness.app().workspaces();
  open(harness, "https://keep/");
  tiles.addWorkspace({"Mail", "#3366cc", std::nullopt});
  open(harness, "https://two/");
  open(harness, "https://one/");
  harness.app().layoutManager().setLayout("split-vertical");
  // The back/forward lists must be in place before the workspace closes, as they are what undo
  // hands to the new pages.
  giveStates(harness);
  harness.run(actions.closeWorkspace(1));
  ASSERT_EQ(tiles.workspaces().size(), 1u);
  EXPECT_EQ(harness.host.webViews().size(), 1u) << "its pages are closed";
  ASSERT_TRUE(harness.app().closedWorkspaceNotice().closed());
  EXPECT_EQ(harness.app().closedWorkspaceNotice().closed()->label, "Mail");

  harness.run(actions.undoCloseWorkspace());
  ASSERT_EQ(tiles.workspaces().size(), 2u);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 1u);
  EXPECT_EQ(tiles.activeWorkspace().look.name, "Mail");
  EXPECT_EQ(tiles.activeWorkspace().look.color, "#3366cc");
  EXPECT_EQ(urlsIn(tiles.activeWorkspace()),
            (std::vector<std::string>{"https://one/", "https://two/"}));
  EXPECT_EQ(harness.app().layoutManager().currentLayoutName(), "split-vertical");
  const auto created = createdStates(harness);
  EXPECT_EQ(created[created.size() - 2],
            (std::pair<std::string, std::string>{"https://one/", "state of https://one/"}));
  EXPECT_FALSE(harness.app().closedWorkspaceNotice().closed());

  // Closes the restored workspace again to test the end of the offer. After ten seconds an undo
  // finds nothing to bring back and the count stays at 1.
  harness.run(actions.closeWorkspace(1));
  harness.loop.advance(milliseconds(10'000));
  EXPECT_FALSE(harness.app().closedWorkspaceNotice().closed()) << "the offer lasts ten seconds";
  harness.run(actions.undoCloseWorkspace());
  EXPECT_EQ(tiles.workspaces().size(), 1u);
}

TEST_F(WorkspacesTest, AnEvictedTileCanMoveToANewWorkspaceWithItsHistory) {
  AppConfig config;
  // With one place, opening the second address evicts the first, which is what produces the offer
  // read below.
  config.layout.tiles = 1;
  AppHarness harness(config);
  harness.start();
  TileManager& tiles = harness.app().tileManager();
  open(harness, "https://inbox/");
  giveStates(harness);
  open(harness, "https://new/");
  const auto offer = harness.app().notificationManager().evictionState();
  ASSERT_TRUE(offer);
  EXPECT_TRUE(harness.app().workspaces().roomElsewhere());
  harness.run(harness.app().workspaces().moveEvictedToNewWorkspace(*offer));
  ASSERT_EQ(tiles.workspaces().size(), 2u);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 0u) << "the new tile stays in view";
  EXPECT_EQ(urlsIn(tiles.workspaces()[1]), (std::vector<std::string>{"https://inbox/"}));
  // The last web view created is the one for the moved tile, and it starts with the state its page
  // had before the eviction.
  EXPECT_EQ(createdStates(harness).back(),
            (std::pair<std::string, std::string>{"https://inbox/", "state of https://inbox/"}));
}

TEST_F(WorkspacesTest, WorkspaceKeysWorkWithControlAndLeaveOtherKeysAlone) {
  AppHarness harness;
  harness.start();
  TileManager& tiles = harness.app().tileManager();
  open(harness, "https://a/");
  auto key = [](const std::string& label, bool alt, bool shift) {
    KeyEvent event{KeyEvent::Type::down, label, "", false};
    // Alt and shift travel with the event, but control does not: the loop below presses and
    // releases Control_L around the key to set it.
    event.alt = alt;
    event.shift = shift;
    return event;
  };
  // The rows build on each other: each starts from the workspaces the row before left, and the
  // numbers give the state after the key. For example, Ctrl+Alt+1 shows index 0, and Ctrl+Alt+9
  // then leaves it there.
  struct Case {
    const char* what;
    KeyEvent key;
    bool control;
    bool handled;
    std::size_t workspaces;
    std::size_t shown;
    // Counts openings over the whole test, not per row, so it is 0 until the last row.
    int switcher = 0;
  } cases[] = {
      {"Ctrl+N adds a workspace", key("N", false, false), true, true, 2, 1},
      {"Ctrl+Page Up shows the one before", key("Page_Up", false, false), true, true, 2, 0},
      {"Ctrl+Page Down shows the next", key("Page_Down", false, false), true, true, 2, 1},
      {"Ctrl+Alt+1 shows the first", key("1", true, false), true, true, 2, 0},
      {"Ctrl+Alt+9 past the last does nothing", key("9", true, false), true, true, 2, 0},
      {"Ctrl+Shift+Page Down moves the tile on", key("Page_Down", false, true), true, true, 2, 1},
      {"Page Down alone is the page's", key("Page_Down", false, false), false, false, 2, 1},
      {"Alt+1 alone is the page's access key", key("1", true, false), false, false, 2, 1},
      {"Ctrl+K opens the switcher", key("K", false, false), true, true, 2, 1, 1},
  };
  for (const Case& c : cases) {
    if (c.control) harness.keyboard.dispatch(key("Control_L", false, false));
    EXPECT_EQ(harness.keyboard.dispatch(c.key), c.handled) << c.what;
    // The key is released before control, so no key stays down into the next row.
    KeyEvent release = c.key;
    release.type = KeyEvent::Type::up;
    harness.keyboard.dispatch(release);
    if (c.control) harness.keyboard.dispatch({KeyEvent::Type::up, "Control_L", "", false});
    harness.settle();
    EXPECT_EQ(tiles.workspaces().size(), c.workspaces) << c.what;
    EXPECT_EQ(tiles.activeWorkspaceIndex(), c.shown) << c.what;
    EXPECT_EQ(harness.switcherOpened, c.switcher) << c.what;
  }
  EXPECT_EQ(tiles.workspaces()[1].tiles.size(), 1u) << "the tile went along";
  EXPECT_EQ(tiles.activeTile()->url, "https://a/") << "Ctrl+Alt+1 is no tile's digit";
}

TEST_F(WorkspacesTest, EveryWorkspaceComesBackAfterARestartWithItsLookLayoutAndSizes) {
  {
    // The inner block ends the first app before the second starts, so what comes back can only
    // come from the file.
    AppHarness harness;
    harness.start();
    TileManager& tiles = harness.app().tileManager();
    open(harness, "https://a/");
    harness.app().layoutManager().setLayout("split-vertical");
    tiles.addWorkspace({"Mail", "#aa3300", 2});
    open(harness, "https://m2/");
    open(harness, "https://m1/");
    tiles.switchToIndex(1);
    harness.app().layoutManager().setAllShares(
        {{"grid", LayoutShares{std::nullopt, {0.3, 0.7}, {}}}});
    tiles.addWorkspace({}, false);
    // The session is written after a delay, so the loop has to move on before the file is read or
    // the app is closed.
    harness.loop.advance(milliseconds(400));
    harness.settle();
  }
  const auto saved = parseSessionText(readTextFile(sessionPath()));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->workspaces.size(), 3u);
  EXPECT_EQ(saved->activeWorkspaceId, saved->workspaces[1].workspaceId);

  AppHarness restarted;
  restarted.start();
  const TileManager& tiles = restarted.app().tileManager();
  ASSERT_EQ(tiles.workspaces().size(), 3u);
  EXPECT_EQ(tiles.activeWorkspaceIndex(), 1u);
  EXPECT_EQ(urlsIn(tiles.workspaces()[0]), (std::vector<std::string>{"https://a/"}));
  EXPECT_EQ(urlsIn(tiles.workspaces()[1]),
            (std::vector<std::string>{"https://m1/", "https://m2/"}));
  EXPECT_TRUE(tiles.workspaces()[2].tiles.empty());
  EXPECT_EQ(tiles.activeWorkspace().look, (WorkspaceLook{"Mail", "#aa3300", 2}));
  EXPECT_EQ(restarted.app().layoutManager().allShares().at("grid").columns,
            (std::vector<double>{0.3, 0.7}));
  EXPECT_EQ(restarted.host.webViews().size(), 2u) << "only the shown workspace's at the start";
  restarted.app().tileManager().switchToWorkspace(0);
  restarted.settle();
  EXPECT_EQ(restarted.app().layoutManager().currentLayoutName(), "split-vertical");
  EXPECT_EQ(restarted.host.webViews().size(), 3u);
}

TEST_F(WorkspacesTest, TheFileKeepsItsFormerShapeAndAFileOfTodaysFormatStillLoads) {
  // What the version before wrote: no name, colour or profile of a workspace.
  writeTextFile(sessionPath(), R"({"activeWorkspaceId": "0", "workspaces": [{"workspaceId": "0",
      "layout": "split-horizontal", "tiles": [{"url": "https://old/", "profileId": 2}]}],
      "barsVisible": true})");
  // Built only after the file is written, since the session is restored at the start.
  AppHarness harness;
  harness.start();
  TileManager& tiles = harness.app().tileManager();
  ASSERT_EQ(tiles.workspaces().size(), 1u);
  // Keys that are absent leave the look at its default, so the older file needs no conversion.
  EXPECT_EQ(tiles.activeWorkspace().look, WorkspaceLook{});
  EXPECT_EQ(harness.tileUrls(), (std::vector<std::string>{"https://old/"}));
  EXPECT_EQ(harness.app().layoutManager().currentLayoutName(), "split-horizontal");

  tiles.addWorkspace({"Ünïcode name", "#00ff00", 1});
  // The added workspace is shown, so this page is its first tile and its id becomes the active one
  // in the file.
  open(harness, "https://new/");
  harness.loop.advance(milliseconds(400));
  harness.settle();
  const Json file = Json::parse(readTextFile(sessionPath()));
  // The previous reader takes the workspace whose id is the active one, with its keys as before.
  ASSERT_TRUE(file["activeWorkspaceId"].is_string());
  // Guards the checks in the branch below: if no workspace had the active id, they would be
  // skipped and the test would pass without them.
  bool found = false;
  for (const Json& workspace : file["workspaces"]) {
    EXPECT_TRUE(workspace["workspaceId"].is_string());
    EXPECT_TRUE(workspace["layout"].is_string());
    EXPECT_TRUE(workspace["tiles"].is_array());
    if (workspace["workspaceId"] == file["activeWorkspaceId"]) {
      found = true;
      EXPECT_EQ(workspace["tiles"][0]["url"], "https://new/");
      EXPECT_EQ(workspace["name"], "Ünïcode name");
      EXPECT_EQ(workspace["color"], "#00ff00");
      EXPECT_EQ(workspace["profileId"], 1);
    } else {
      EXPECT_FALSE(workspace.contains("name")) << "keys are written only when set";
      EXPECT_FALSE(workspace.contains("profileId"));
    }
  }
  EXPECT_TRUE(found);
}

// The title is used if anything is left after trimming, then the host, and "a blank tile" if there
// is neither. A long title is cut to 39 characters plus the ellipsis, 40 in all, and a line break
// is dropped without a space in its place.
TEST(EvictionNotice, NamesTheClosedTileByItsTitleElseItsHost) {
  struct Case {
    const char* title;
    const char* url;
    const char* text;
  } cases[] = {
      {"Inbox", "https://mail.example/", "Closed \u201cInbox\u201d to make room"},
      {"  ", "https://mail.example/a?b", "Closed \u201cmail.example\u201d to make room"},
      {"", "about:blank", "Closed a blank tile to make room"},
      {"A title far longer than any notice should ever have to show", "https://x/",
       "Closed \u201cA title far longer than any notice shou\u2026\u201d to make room"},
      {"Line\nbreak", "https://x/", "Closed \u201cLinebreak\u201d to make room"},
  };
  for (const Case& c : cases) {
    EvictedTileInfo evicted;
    evicted.pageTitle = c.title;
    evicted.url = c.url;
    EXPECT_EQ(evictionNoticeText(evicted), c.text) << c.title;
  }
}

// A bad value costs only its own key. The workspace and the session still load, because losing all
// tiles over one wrong colour would be far worse.
TEST(WorkspaceSessionKeys, ValuesOfAnotherKindReadAsUnsetAndNeverMakeTheSessionUnreadable) {
  struct Case {
    const char* what;
    const char* keys;
    WorkspaceLook look;
  } cases[] = {
      {"all set", R"("name": "Mail", "color": "#A0b1c2", "profileId": 3)", {"Mail", "#A0b1c2", 3}},
      {"name of another kind", R"("name": 5)", {}},
      {"colour not of the form", R"("color": "red")", {}},
      {"colour too long", R"("color": "#aabbccdd")", {}},
      {"profile as text", R"("profileId": "3")", {}},
      {"profile not whole", R"("profileId": 2.5)", {}},
      {"name far too long", nullptr, {}},
  };
  for (const Case& c : cases) {
    // The row without keys stands for a name of 1000 characters, built here instead of being
    // written out in the table.
    const std::string keys = c.keys ? c.keys : "\"name\": \"" + std::string(1000, 'x') + "\"";
    const auto session =
        parseSessionText(R"({"workspaces": [{"workspaceId": "0", "tiles": [], )" + keys + "}]}");
    // Must come first, as the next line reads through the result and would be undefined if parsing
    // had failed.
    ASSERT_TRUE(session) << c.what;
    const SessionWorkspace& workspace = session->workspaces[0];
    EXPECT_EQ((WorkspaceLook{workspace.name, workspace.color, workspace.profileId}), c.look)
        << c.what;
  }
}

}  // namespace
}  // namespace quill
