/*
 * Drives a browser controller against a fake host on a virtual event loop, so that the steps of
 * each operation and the passing of time are under the test's control. An operation returns a
 * task, and its effects are read from three places: the tile list, the calls the host recorded and
 * the addresses that were probed. When a full list makes the controller evict a tile, its callback
 * hands that tile to the notification manager, whose offer a test can pass back to the controller
 * as an undo. Tests about overlap or failure hold the tasks themselves and turn the loop by hand,
 * while the others finish each operation before the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/browser/browser_controller.h"
#include "core/notifications/notification_manager.h"
#include "fake_host.h"
#include "recording_probes.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::FakeHost;
using testing::RecordingProbes;
using testing::VirtualEventLoop;

class BrowserControllerTest : public ::testing::Test {
 protected:
  // Joins the controller to the notification manager, which otherwise do not know each other.
  // Without this callback an eviction would leave no offer, and the tests that read
  // evictionState() would find it empty.
  BrowserControllerTest() {
    controller.setOnTileEvicted(
        [this](const EvictedTileInfo& evicted, std::int64_t index, const std::string& newTileId) {
          notifications.showEvictionNotification({evicted, index, newTileId});
        });
  }

  // Turns the loop until the task is done, then calls get(), which rethrows what the operation
  // threw and so fails the test. The last runPending() lets work that the operation left queued
  // finish before anything is checked.
  void run(Task<void> task) {
    loop.runUntil([&] { return task.isReady(); });
    task.get();
    loop.runPending();
  }

  // Opens tiles so that the list reads [urls...] with the first active; returns their ids.
  std::vector<std::string> openInOrder(const std::vector<std::string>& urls) {
    // A plain opening puts its tile at the front and makes it active, so the addresses are opened
    // backwards: for [a, b] B goes first, then A lands before it. The records are cleared
    // afterwards so that a test sees only its own calls and probes.
    for (auto it = urls.rbegin(); it != urls.rend(); ++it) run(controller.openTile(*it));
    fake.clearCalls();
    probes.probed.clear();
    return ids();
  }

  std::vector<std::string> ids() const {
    std::vector<std::string> result;
    for (const auto& tile : tiles.tiles()) result.push_back(tile->tileId);
    return result;
  }
  std::vector<std::string> urls() const {
    std::vector<std::string> result;
    for (const auto& tile : tiles.tiles()) result.push_back(tile->url);
    return result;
  }

  // Members are built in this order and destroyed in reverse. The loop comes first because the
  // channel, both of its ends, the controller and the notifications all hold on to it.
  VirtualEventLoop loop;
  InProcessChannel channel{"browser/webview", loop};
  FakeHost fake{channel.hostEnd(), loop};
  WebViewHost host{channel.appEnd(), loop};
  // Room for four tiles, so a fifth opening is the first that has to evict.
  TileManager tiles{4};
  RecordingProbes probes;
  BrowserController controller{tiles, host, loop, 1, probes};
  NotificationManager notifications{loop};
};

TEST_F(BrowserControllerTest, OpeningMakesAnIdProbesAndCreatesTheWebView) {
  run(controller.openTile());
  run(controller.openTile("https://a.example/", 2));
  ASSERT_EQ(tiles.count(), 2u);
  const TilePtr first = tiles.tiles()[1];
  const TilePtr second = tiles.tiles()[0];
  EXPECT_EQ(first->url, "about:blank");
  EXPECT_EQ(first->title, "about:blank");
  EXPECT_EQ(first->profileId, 1);
  // The id joins the clock's milliseconds with a running counter. The virtual clock stands still
  // across both openings, so the counter alone, 0 and then 1, keeps the two ids apart.
  EXPECT_EQ(first->tileId, "tile-" + std::to_string(loop.nowMs()) + "-0");
  EXPECT_EQ(second->tileId, "tile-" + std::to_string(loop.nowMs()) + "-1");
  EXPECT_EQ(second->profileId, 2);
  EXPECT_EQ(tiles.activeTileId(), second->tileId);
  EXPECT_EQ(fake.webViews(),
            (std::map<std::string, std::string>{{first->tileId, "1"}, {second->tileId, "2"}}));
  EXPECT_EQ(probes.probed,
            (std::vector<std::string>{"tcp about:blank", "http about:blank",
                                      "tcp https://a.example/", "http https://a.example/"}));
}

TEST_F(BrowserControllerTest, ARestoredTilesProbesWaitForItsViewAndAFailedViewHasNone) {
  SessionTile saved;
  saved.url = "https://a.example/";
  // The task is kept rather than passed to run(), because the state between its start and the
  // making of the view is what the next check looks at.
  Task<void> opening = controller.openSavedTile(saved, "");
  EXPECT_TRUE(probes.probed.empty()) << "nothing before the view is made";
  run(std::move(opening));
  EXPECT_EQ(probes.probed,
            (std::vector<std::string>{"tcp https://a.example/", "http https://a.example/"}));
  probes.probed.clear();
  fake.failMethod("createWebView");
  saved.url = "https://b.example/";
  Task<void> failing = controller.openSavedTile(saved, "");
  // Waiting and get() are separate here, so that the stored exception comes out inside the
  // expectation.
  loop.runUntil([&] { return failing.isReady(); });
  EXPECT_THROW(failing.get(), std::exception);
  EXPECT_TRUE(probes.probed.empty());
}

TEST_F(BrowserControllerTest, OpeningWhenFullEvictsTheLastTileAndOffersItBack) {
  const auto [a, b, c, d] = [&] {
    auto v = openInOrder({"https://a/", "https://b/", "https://c/", "https://d/"});
    return std::tuple{v[0], v[1], v[2], v[3]};
  }();
  tiles.switchToTile(a);
  // The list [a, b, c, d] is full, so D leaves from index 3 and E enters at the front. The old
  // view is disposed before the new one is created.
  run(controller.openTile("https://e/"));
  const std::string e = tiles.activeTileId().value();
  EXPECT_EQ(ids(), (std::vector<std::string>{e, a, b, c}));
  EXPECT_EQ(fake.callSummary(),
            (std::vector<std::string>{"disposeWebView " + d, "createWebView " + e}));
  ASSERT_TRUE(notifications.evictionState());
  EXPECT_EQ(notifications.evictionState()->evicted.tileId, d);
  EXPECT_EQ(notifications.evictionState()->evicted.url, "https://d/");
  EXPECT_EQ(notifications.evictionState()->index, 3);
  EXPECT_EQ(notifications.evictionState()->newTileId, e);

  // Undo within the ten seconds: E goes, D's URL comes back at its place under a new id.
  loop.advance(milliseconds(9'999));
  ASSERT_TRUE(notifications.evictionState());
  // Copied before dismiss(), which empties the state that the reference points into.
  const EvictionState offer = *notifications.evictionState();
  notifications.dismiss();
  fake.clearCalls();
  run(controller.undoEviction(offer));
  const std::string restored = tiles.activeTileId().value();
  // The undo first closes E, leaving [a, b, c], and then inserts at the remembered index 3. The
  // restored tile also becomes the active one.
  EXPECT_EQ(ids(), (std::vector<std::string>{a, b, c, restored}));
  EXPECT_NE(restored, d);
  EXPECT_EQ(tiles.tiles()[3]->url, "https://d/");
  EXPECT_EQ(fake.callSummary(),
            (std::vector<std::string>{"disposeWebView " + e, "createWebView " + restored}));
  EXPECT_EQ(probes.probed.size(), 2u) << "only E's opening probed; the undo does not";
}

TEST_F(BrowserControllerTest, OfferEndsAfterTenSecondsAndANewerEvictionReplacesIt) {
  openInOrder({"https://a/", "https://b/", "https://c/", "https://d/"});
  int changes = 0;
  // Counts three changes in all: the first offer, its replacement by the second, and the second's
  // expiry.
  notifications.addListener([&] { ++changes; });
  run(controller.openTile("https://e/"));
  loop.advance(milliseconds(4'000));
  run(controller.openTile("https://f/"));
  ASSERT_TRUE(notifications.evictionState());
  EXPECT_EQ(notifications.evictionState()->evicted.url, "https://c/");
  // Counted from the first eviction, the second offer starts at 4,000 ms and this reaches 13,999
  // ms. The first offer's deadline of 10,000 ms has passed by then and must not have ended its
  // successor.
  loop.advance(milliseconds(9'999));
  EXPECT_TRUE(notifications.evictionState()) << "the second offer runs ten seconds from itself";
  loop.advance(milliseconds(1));
  EXPECT_FALSE(notifications.evictionState());
  EXPECT_EQ(changes, 3);
  notifications.dismiss();
  EXPECT_EQ(changes, 3) << "dismissing nothing notifies nobody";
}

TEST_F(BrowserControllerTest, UndoAfterTheNewTileWasClosedByHandStillRestores) {
  const auto before = openInOrder({"https://a/", "https://b/", "https://c/", "https://d/"});
  run(controller.openTile("https://e/"));
  const EvictionState offer = *notifications.evictionState();
  run(controller.closeTile(offer.newTileId));
  run(controller.openTile("https://x/"));  // full again: C is evicted now
  fake.clearCalls();
  const EvictionState firstOffer = offer;
  // E is no longer in the list, so the undo skips closing it and only inserts. D goes to index 3
  // of [x, a, b, c], which gives [x, a, b, d, c], one more than the usual limit.
  run(controller.undoEviction(firstOffer));
  EXPECT_EQ(tiles.count(), 5u) << "forced in although the list was full";
  EXPECT_EQ(tiles.tiles()[3]->url, "https://d/");
  EXPECT_EQ(fake.callSummary().size(), 1u) << "nothing to close: E is gone";
}

TEST_F(BrowserControllerTest, NewWindowFromTheLastTileWhileFullEvictsTheSource) {
  const auto v = openInOrder({"https://a/", "https://b/", "https://c/", "https://d/"});
  // The source is itself the last tile, so it is gone by the time the popup needs a place after
  // it. The popup then goes to the front.
  run(controller.openTileAfter(v[3], std::nullopt, "https://popup/"));
  const std::string popup = tiles.activeTileId().value();
  EXPECT_EQ(ids(), (std::vector<std::string>{popup, v[0], v[1], v[2]}));
  EXPECT_EQ(notifications.evictionState()->evicted.tileId, v[3]);
  // With room, the new tile goes right after its source.
  run(controller.closeTile(v[2]));
  // The list is [popup, a, b] here, so the new tile lands at index 2, between A and B. An empty
  // address becomes about:blank.
  run(controller.openTileAfter(v[0], 2, ""));
  EXPECT_EQ(tiles.tiles()[2]->url, "about:blank");
  EXPECT_EQ(tiles.tiles()[2]->profileId, 2);
  EXPECT_EQ(tiles.tiles()[1]->tileId, v[0]);
  EXPECT_TRUE(probes.probed.empty()) << "a page's openings make the browser connect nowhere";
}

TEST_F(BrowserControllerTest, TwoOpeningsWithoutWaitingInterleaveAndTheLoserRestores) {
  const auto v = openInOrder({"https://a/", "https://b/", "https://c/"});
  // One place left: both see it free on entry... the first takes it, the second evicts.
  Task<void> first = controller.openTile("https://one/");
  Task<void> second = controller.openTile("https://two/");
  // Both tasks are under way before the loop turns, so their steps can mix. Using run() for each
  // would finish the first before the second began.
  loop.runUntil([&] { return first.isReady() && second.isReady(); });
  first.get();
  second.get();
  loop.runPending();
  EXPECT_EQ(tiles.count(), 4u);
  EXPECT_EQ(urls(),
            (std::vector<std::string>{"https://two/", "https://one/", "https://a/", "https://b/"}));

  // Full: both evict, the first inserts into the room its own eviction made, the second finds
  // the list full again after its eviction ... and each opening succeeds in turn.
  Task<void> third = controller.openTile("https://three/");
  Task<void> fourth = controller.openTile("https://four/");
  loop.runUntil([&] { return third.isReady() && fourth.isReady(); });
  third.get();
  fourth.get();
  loop.runPending();
  EXPECT_LE(tiles.count(), 4u);
  // Together with the equal sizes below, this shows that views and tiles match one to one, with no
  // view left behind by an eviction and no tile without one.
  for (const auto& [tileId, profile] : fake.webViews())
    EXPECT_TRUE(tiles.findTile(tileId)) << "every web view belongs to an open tile";
  EXPECT_EQ(fake.webViews().size(), tiles.count());
}

TEST_F(BrowserControllerTest, RefusedOpeningPutsTheEvictedTileBackUnderItsOldId) {
  openInOrder({"https://a/", "https://b/", "https://c/", "https://d/"});
  // Remembered now, since the eviction takes the tile and its id out of the list.
  const std::string d = ids().back();
  // While the eviction waits for the host, something else fills the freed place.
  Task<void> opening = controller.openTile("https://e/");
  loop.runUntil([&] { return tiles.count() == 3; });
  // Goes straight to the tile list, past the controller, so nothing is evicted for it and the list
  // is back at four when the opening resumes.
  ASSERT_TRUE(tiles.openTile(makeTile("intruder", "https://i/", 1)));
  loop.runUntil([&] { return opening.isReady(); });
  // Does not throw: an opening refused for lack of room ends quietly, unlike one whose host call
  // fails.
  opening.get();
  loop.runPending();
  EXPECT_EQ(tiles.count(), 4u);
  EXPECT_FALSE(tiles.findTile(d)) << "the list was full again, so the restore is refused too";
  // ... but the evicted tile keeps its undo offer, and the undo brings it back.
  ASSERT_TRUE(notifications.evictionState());
  const EvictionState offer = *notifications.evictionState();
  EXPECT_EQ(offer.evicted.tileId, d);
  // The undo is not held to the limit, so D gets index 3 although four tiles are already open.
  run(controller.undoEviction(offer));
  EXPECT_EQ(urls()[3], "https://d/") << "back at its place";
}

TEST_F(BrowserControllerTest, FailingHostCallsEndTheOperationWithTheListAsLeft) {
  openInOrder({"https://a/", "https://b/", "https://c/", "https://d/"});
  fake.failMethod("createWebView");
  Task<void> opening = controller.openTile("https://e/");
  loop.runUntil([&] { return opening.isReady(); });
  EXPECT_THROW(opening.get(), MethodCallError);
  EXPECT_EQ(tiles.count(), 4u);
  EXPECT_EQ(tiles.tiles()[0]->url, "https://e/") << "the new tile stays in the list";
  EXPECT_TRUE(notifications.evictionState()) << "the undo is offered although creation failed";

  fake.failMethod("disposeWebView");
  const std::string victim = ids()[1];
  Task<void> closing = controller.closeTile(victim);
  loop.runUntil([&] { return closing.isReady(); });
  // The tile leaves the list before the host is asked to dispose its view, so a failed disposal
  // surfaces as an exception but does not bring the tile back.
  EXPECT_THROW(closing.get(), MethodCallError);
  EXPECT_FALSE(tiles.findTile(victim)) << "the tile is already gone";
}

TEST_F(BrowserControllerTest, SwitchProfileReplacesTheWebViewUnlessTheTileClosedMeanwhile) {
  const auto v = openInOrder({"https://a/", "https://b/"});
  int changes = 0;
  tiles.addListener([&] { ++changes; });
  // The tile keeps its id and place while its view is swapped, and listeners hear of one change.
  // The empty address is sent to the host as about:blank.
  run(controller.switchProfile(v[0], 2, ""));
  EXPECT_EQ(tiles.findTile(v[0])->profileId, 2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(fake.callSummary(),
            (std::vector<std::string>{"disposeWebView " + v[0], "createWebView " + v[0]}));
  EXPECT_EQ(fake.calls()[1].arguments["url"], Value("about:blank"));
  EXPECT_EQ(fake.webViews().at(v[0]), "2");

  fake.clearCalls();
  Task<void> switching = controller.switchProfile(v[1], 2, "https://b/");
  // Closing through the tile list sends nothing to the host, so the one disposal recorded below
  // comes from the switch. Once that is done the controller finds the tile gone and creates no
  // view, which would otherwise belong to no tile.
  tiles.closeTile(v[1]);  // closed while the old web view is being disposed
  loop.runUntil([&] { return switching.isReady(); });
  switching.get();
  loop.runPending();
  EXPECT_EQ(fake.callSummary(), std::vector<std::string>{"disposeWebView " + v[1]});
  EXPECT_EQ(fake.webViews().count(v[1]), 0u);
}

TEST_F(BrowserControllerTest, NavigationCommandsPickTheirTile) {
  const auto v = openInOrder({"https://a/", "https://b/"});
  tiles.switchToTile(v[1]);
  run(controller.openUrl("", v[0]));
  run(controller.openUrl("https://new/", v[0]));
  // Without an id a command goes to the active tile, here B, and with one it goes to that tile
  // whichever is active.
  run(controller.goBack());
  run(controller.goBack(v[0]));
  run(controller.reload());
  run(controller.goForward());
  run(controller.stopLoading(v[0]));
  run(controller.closeTile());
  EXPECT_EQ(tiles.findTile(v[0])->url, "https://new/");
  EXPECT_EQ(probes.probed, (std::vector<std::string>{"tcp https://new/", "http https://new/"}));
  EXPECT_EQ(fake.callSummary(),
            (std::vector<std::string>{"navigate " + v[0], "goBack " + v[1], "goBack " + v[0],
                                      "reload " + v[1], "goForward " + v[1], "stopLoading " + v[0],
                                      "disposeWebView " + v[1]}));
  run(controller.closeTile());
  fake.clearCalls();
  run(controller.closeTile());
  run(controller.goForward());
  run(controller.reload());
  EXPECT_TRUE(fake.calls().empty()) << "no active tile: nothing to do";
  // Two openings used two numbers. Closing tiles does not give numbers back, which keeps later ids
  // from repeating.
  EXPECT_EQ(controller.tileCounter(), 2);
}

}  // namespace
}  // namespace quill
