#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

#include "base/channel/message_codec.h"
#include "screen_test.h"

namespace quill {
namespace {

constexpr const char* kPage = "http://127.0.0.1:8080/app";

// The real screen over the coordinator on virtual time, with labels standing in for pages.
class HungPagePromptTest : public testing::ScreenTest {
 protected:
  HungPagePromptTest() : ScreenTest(AppConfig()) {
    views.registerFactory("browser/webview_view",
                          [](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            return Gtk::make_managed<Gtk::Label>("web:" + parameters.tileId);
                          });
  }

  // Two page tiles; the first is the active one.
  void openTwoTiles() {
    harness->run(harness->app().browserController().openTile(kPage));
    harness->run(harness->app().browserController().openTile(kPage));
    // Here "first" means the tile that is active once both are open, not the one opened first.
    // Both have the same address, so only the ids tell them apart.
    first = *harness->app().tileManager().activeTileId();
    for (const TilePtr& tile : harness->app().tileManager().tiles()) {
      if (tile->tileId != first) second = tile->tileId;
    }
    ASSERT_TRUE(until(
        [&] { return screen->tileArea().tileView(first) && screen->tileArea().tileView(second); }));
    harness->drawFrame();
    harness->settle();
  }

  // The tile's view must exist already, which openTwoTiles waits for.
  TilePromptBar& notice(const std::string& tileId) {
    return screen->tileArea().tileView(tileId)->hungPagePrompt();
  }
  void report(const std::string& tileId, bool responsive) {
    harness->host.sendEvent("pageResponsivenessChanged",
                            Value::map({{"tileId", tileId}, {"responsive", responsive}}));
  }
  // Static, so that the lambdas in the table of dismissals can call it without capturing the test.
  static void click(Gtk::Button* button) {
    ASSERT_NE(button, nullptr);
    g_signal_emit_by_name(button->gobj(), "clicked");
  }
  // The ids come in the order of the calls, so one comparison checks both how many stops were sent
  // and for which tiles.
  std::vector<std::string> stops() const {
    std::vector<std::string> tiles;
    for (const auto& call : harness->host.calls()) {
      if (call.method == "stopPage") tiles.push_back(call.arguments.stringOr("tileId"));
    }
    return tiles;
  }

  std::string first, second;
};

TEST_F(HungPagePromptTest, AHungTileSaysSoBesideASitesQuestionAndStopEndsItsPage) {
  openTwoTiles();
  Gtk::Widget* focusBefore = window.get_focus();
  // The hang and the site's question are both sent before any wait, so the tile has to show two
  // bars at once, each a widget of its own.
  report(second, false);
  harness->host.sendEvent("permissionRequest",
                          Value::map({{"tileId", second},
                                      {"requestId", 1},
                                      {"url", kPage},
                                      {"permissions", Value::list({"geolocation"})}}));
  TilePromptBar& bar = notice(second);
  ASSERT_TRUE(until([&] { return bar.get_mapped(); }));
  EXPECT_EQ(std::string(bar.message().get_text()), "This page is not responding");
  EXPECT_EQ(std::string(bar.detail().get_text()),
            "It may recover if you wait, or you can stop it.");
  ASSERT_NE(bar.actionButton("Wait"), nullptr);
  ASSERT_NE(bar.actionButton("Stop page"), nullptr);
  TilePromptBar& question = screen->tileArea().tileView(second)->promptBar();
  EXPECT_TRUE(until([&] { return question.get_mapped(); })) << "the site's question stays";
  EXPECT_FALSE(notice(first).get_visible());
  EXPECT_EQ(window.get_focus(), focusBefore) << "the notice takes no focus";

  click(bar.actionButton("Stop page"));
  ASSERT_TRUE(until([&] { return !bar.get_visible(); }));
  // Exactly one stop, and for the hung tile. The site's question is not answered by it and stays.
  EXPECT_EQ(stops(), std::vector<std::string>{second});
  EXPECT_TRUE(question.get_visible());
}

TEST_F(HungPagePromptTest, WaitOrClosingTheNoticeHidesItUntilThePageStopsAnsweringAgain) {
  openTwoTiles();
  const std::vector<std::pair<const char*, std::function<void(TilePromptBar&)>>> dismissals = {
      {"Wait", [](TilePromptBar& bar) { click(bar.actionButton("Wait")); }},
      {"the close button", [](TilePromptBar& bar) { click(&bar.closeButton()); }},
  };
  // Both rounds use the same tile. Each ends with the page answering and the notice hidden, so the
  // next one starts with a new hang.
  for (const auto& [name, dismiss] : dismissals) {
    SCOPED_TRACE(name);
    TilePromptBar& bar = notice(first);
    report(first, false);
    ASSERT_TRUE(until([&] { return bar.get_mapped(); }));
    dismiss(bar);
    ASSERT_TRUE(until([&] { return !bar.get_visible(); }));
    // No responsive report has come in between, so this is still the hang the user has dismissed,
    // and the notice must stay hidden.
    report(first, false);
    // The other tile's notice shows once the screen has taken in both reports.
    report(second, false);
    ASSERT_TRUE(until([&] { return notice(second).get_mapped(); }));
    EXPECT_FALSE(bar.get_visible()) << "still waiting";
    report(second, true);
    // Answering once ends the dismissed hang, so the unresponsive report right after it starts a
    // new one and the notice returns.
    report(first, true);
    report(first, false);
    EXPECT_TRUE(until([&] { return bar.get_mapped(); })) << "it stopped again";
    // A page that answers again takes its notice away without the user.
    report(first, true);
    ASSERT_TRUE(until([&] { return !bar.get_visible(); }));
  }
  // Neither way of dismissing may stop the page.
  EXPECT_TRUE(stops().empty());
}

// An answer given from the keyboard in the first of two tiles: the bar goes, and the keyboard
// and the active tile stay where the user was, not in the tile GTK would move on to.
TEST_F(HungPagePromptTest, AnsweringWithTheKeyboardKeepsTheFocusAndTheActiveTile) {
  openTwoTiles();
  // The focus checks below need the window to be the active one.
  ASSERT_TRUE(until([&] { return window.is_active(); }));
  for (const char* answer : {"Wait", "Stop page"}) {
    SCOPED_TRACE(answer);
    TilePromptBar& bar = notice(first);
    report(first, false);
    ASSERT_TRUE(until([&] { return bar.get_mapped(); }));
    Gtk::Button* button = bar.actionButton(answer);
    ASSERT_NE(button, nullptr);
    // The keyboard is put on the very button that is about to disappear, since GTK has to find
    // another place for the focus when its widget is hidden.
    ASSERT_TRUE(button->grab_focus());
    click(button);
    ASSERT_TRUE(until([&] { return !bar.get_visible(); }));
    // Gives the app time to finish what the answer set off, so a late change of the focus or the
    // active tile would still be caught.
    harness->settle();
    EXPECT_EQ(harness->app().tileManager().activeTileId(), first);
    Gtk::Widget* focus = window.get_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->is_ancestor(*screen->tileArea().tileView(first)))
        << "the keyboard stays in the tile that was answered";
    // Ends this hang, so that the next round's report counts as a new one and shows the notice
    // again.
    report(first, true);
  }
}

}  // namespace
}  // namespace quill
