/*
 * Drives the real main screen in a GTK window and checks the controls around a page: full screen,
 * find, zoom, load progress, sound and reader. The fixture opens three tiles and keeps their ids,
 * and the tests address tiles by index into that list. Input arrives as host events, key events,
 * widget signals or direct calls on the app. Results are read back from the widgets, or from the
 * calls the host recorded. Widget changes come through the main loop, so most expectations poll a
 * condition instead of reading it once.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app_harness.h"
#include "core/page/full_screen_notice.h"
#include "main_loop_wait.h"
#include "temp_home.h"
#include "ui/app/main_screen.h"
#include "views/platform_view_registry.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::iterateUntil;

// The real screens over the app on virtual time; the host's web views are labels. Tiles jump
// to their places, as on a desktop with animations turned off.
class PageToolsViewTest : public testing::TempHomeTest {
 protected:
  PageToolsViewTest() {
    // The settings object belongs to the whole process, so the destructor has to put this back.
    // With animations off a tile's rectangle goes straight to its final value, which the exact
    // comparisons of rectangles need.
    settings->property_gtk_enable_animations() = false;
    AppConfig config;
    config.layout.tiles = 4;
    harness = std::make_unique<testing::AppHarness>(config);
    // The factory has to be registered before any tile is opened, because opened tiles get their
    // web view from this registry.
    views.registerFactory("browser/webview_view",
                          [](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            auto* page = Gtk::make_managed<Gtk::Label>("web:" + parameters.tileId);
                            page->set_focusable(true);
                            return page;
                          });
    harness->start();
    // The screen is built on the app and the registry, so both are declared before it and outlive
    // it.
    screen = std::make_unique<MainScreen>(harness->app(), views);
    window.set_default_size(1200, 800);
    window.set_child(*screen);
    window.present();
  }
  ~PageToolsViewTest() override {
    // The order matters: the screen is taken out of the window, then freed while the app it was
    // built on still exists, and only then is the window destroyed. The harness goes last, with
    // the fields.
    window.unset_child();
    screen.reset();
    window.destroy();
    settings->property_gtk_enable_animations() = true;
  }
  void SetUp() override {
    // Waits for a real size as well as mapping, since the tests compare positions against the
    // screen's width and height.
    ASSERT_TRUE(iterateUntil([&] { return screen->get_mapped() && screen->get_width() > 0; }));
    for (const char* url : {"https://c.example/", "https://b.example/", "https://a.example/"})
      harness->run(harness->app().browserController().openTile(url));
    // Taken once, after the three tiles are open. A tile opened later by a test is not in this
    // list, and a closed one stays in it.
    ids = harness->tileIds();
    // The null test comes first because a tile's view may not exist yet when the loop starts
    // polling.
    ASSERT_TRUE(until([&] { return view(2) && view(2)->get_mapped(); }));
    harness->drawFrame();
  }

  bool until(const std::function<bool()>& condition) {
    // Settles the harness before each look at the condition, so that app work and GTK's main loop
    // both move on while waiting. Conditions may run many times and should only read.
    return iterateUntil([&] {
      harness->settle();
      return condition();
    });
  }
  // The index is not checked against the list. The result can be null, so look the view up again
  // after a tile has closed rather than keep the pointer.
  TileView* view(std::size_t index) { return screen->tileArea().tileView(ids[index]); }
  // Where each shown tile lies in the window's content.
  std::map<std::string, std::vector<double>> rectangles() {
    std::map<std::string, std::vector<double>> rects;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      graphene_rect_t bounds;
      // A tile that is closed, unmapped or without bounds is left out, so the size of the map is
      // the number of original tiles in sight: 3 in the normal layout, 1 in full screen.
      if (view(i) && view(i)->get_mapped() &&
          gtk_widget_compute_bounds(GTK_WIDGET(view(i)->gobj()), GTK_WIDGET(screen->gobj()),
                                    &bounds))
        rects[ids[i]] = {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
    }
    return rects;
  }
  void pageFullScreen(std::size_t index, bool on) {
    // Plays the host's side: this is the report that a page entered or left full screen, not a
    // request from the app.
    harness->host.sendEvent("pageFullScreenChanged",
                            Value::map({{"tileId", ids[index]}, {"isFullScreen", on}}));
    harness->settle();
  }
  bool pressWithControl(const std::string& label) {
    harness->keyboard.dispatch(key(KeyEvent::Type::down, "Control_L"));
    // Only the answer for the letter's press is returned. Both keys are released afterwards, so
    // Control is not still held for a key that a test sends later.
    const bool handled = harness->keyboard.dispatch(key(KeyEvent::Type::down, label));
    harness->keyboard.dispatch(key(KeyEvent::Type::up, label));
    harness->keyboard.dispatch(key(KeyEvent::Type::up, "Control_L"));
    harness->settle();
    return handled;
  }
  static KeyEvent key(KeyEvent::Type type, const std::string& label) {
    KeyEvent event;
    event.type = type;
    event.label = label;
    return event;
  }

  Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
  std::unique_ptr<testing::AppHarness> harness;
  PlatformViewRegistry views;
  Gtk::Window window;
  std::unique_ptr<MainScreen> screen;
  std::vector<std::string> ids;
};

TEST_F(PageToolsViewTest, APageInFullScreenFillsTheWindowAndEveryTileComesBackToItsPlace) {
  // Taken once, before the first round, so the second round also shows that the first left nothing
  // displaced.
  const auto before = rectangles();
  ASSERT_EQ(before.size(), 3u);
  for (std::size_t index : {1u, 0u}) {
    pageFullScreen(index, true);
    ASSERT_TRUE(until([&] {
      const auto now = rectangles();
      // The count is tested before the lookup because at() throws for a missing key. The expected
      // rectangle starts at 0, 0 and has the screen's full size, so no bar may take up space.
      return now.size() == 1 && now.count(ids[index]) &&
             now.at(ids[index]) == std::vector<double>{0, 0, double(screen->get_width()),
                                                       double(screen->get_height())};
    })) << "tile "
        << index;
    EXPECT_FALSE(screen->topBar().get_visible());
    EXPECT_FALSE(view(index)->browserBar().get_visible());
    EXPECT_EQ(harness->app().tileManager().count(), 3) << "the other tiles stay open";

    pageFullScreen(index, false);
    ASSERT_TRUE(until([&] { return rectangles() == before; })) << "tile " << index;
    EXPECT_TRUE(screen->topBar().get_visible());
    EXPECT_TRUE(view(index)->browserBar().get_visible());
  }
  // A tile that closes in full screen leaves the layout of the others.
  pageFullScreen(2, true);
  ASSERT_TRUE(until([&] { return rectangles().size() == 1; }));
  // No event ends the full screen here; closing the tile alone has to bring back the other two and
  // the top bar.
  harness->run(harness->app().browserController().closeTile(ids[2]));
  EXPECT_TRUE(until([&] { return rectangles().size() == 2 && screen->topBar().get_visible(); }));
}

// The pointer to a point of the screen, through the X server.
bool pointerTo(Gtk::Window& window, Gtk::Widget& screen, double x, double y) {
  // The point goes through two steps: from the screen widget to its native window, then by the
  // surface transform to the X window, whose origin can differ from the widget's because of
  // client-side shadows.
  GtkNative* native = gtk_widget_get_native(GTK_WIDGET(screen.gobj()));
  const graphene_point_t point{static_cast<float>(x), static_cast<float>(y)};
  graphene_point_t inWindow;
  if (!gtk_widget_compute_point(GTK_WIDGET(screen.gobj()), GTK_WIDGET(native), &point, &inWindow))
    return false;
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
  // The search takes a regular expression, so the title is escaped and anchored to match as a
  // whole. The escaped copy is allocated by GLib and must be freed with g_free.
  gchar* escaped = g_regex_escape_string(window.get_title().c_str(), -1);
  const std::string name = std::string("^") + escaped + "$";
  g_free(escaped);
  // Here %1 stands for the first window the search found, and the coordinates are relative to it,
  // rounded to whole pixels.
  return testing::xdotool({"search", "--name", name, "mousemove", "--window", "%1",
                           std::to_string(std::lround(inWindow.x + surfaceX)),
                           std::to_string(std::lround(inWindow.y + surfaceY))});
}

// A page in full screen could draw an address bar of its own: the screen says whose it is.
TEST_F(PageToolsViewTest, AFullScreenPageIsNamedOverItAndAgainWhenThePointerReachesTheTop) {
  const std::string url = harness->app().tileManager().findTile(ids[0])->url;
  harness->app().tileManager().switchToTile(ids[0]);
  pageFullScreen(0, true);
  Gtk::Label& notice = view(0)->fullScreenNotice();
  ASSERT_TRUE(until([&] { return notice.get_mapped() && notice.get_width() > 0; }));
  EXPECT_EQ(std::string(notice.get_text()), FullScreenNotice::textFor(url));
  EXPECT_NE(std::string(notice.get_text()).find(" is full screen \u00b7 Press Esc to exit"),
            std::string::npos);
  graphene_rect_t bounds;
  ASSERT_TRUE(
      gtk_widget_compute_bounds(GTK_WIDGET(notice.gobj()), GTK_WIDGET(screen->gobj()), &bounds));
  // The tolerance covers whole-pixel placement: a notice 301 wide in a screen of 1200 would start
  // at 449.5, and starting at 449 puts its centre at 599.5 instead of 600.
  EXPECT_NEAR(bounds.origin.x + bounds.size.width / 2, screen->get_width() / 2.0, 1.0)
      << "centred over the page";
  EXPECT_LT(bounds.origin.y, 60) << "at its top";
  EXPECT_FALSE(notice.get_can_target()) << "clicks go to the page";

  // The pointer is parked well below the top before the clock moves, so the notice can time out
  // and the later move to y 0 is a real arrival at the edge.
  ASSERT_TRUE(pointerTo(window, *screen, screen->get_width() / 2.0, 300));
  // Moves the virtual clock past the notice's display time without a real wait.
  harness->loop.advance(FullScreenNotice::kShownFor);
  ASSERT_TRUE(until([&] { return !notice.get_visible(); }));
  ASSERT_TRUE(pointerTo(window, *screen, screen->get_width() / 2.0, 0));
  EXPECT_TRUE(until([&] { return notice.get_mapped(); })) << "again at the top edge";

  // The pointer is still at the top edge, so this also checks that leaving full screen hides the
  // notice there.
  pageFullScreen(0, false);
  EXPECT_TRUE(until([&] { return !notice.get_visible(); }));
}

// Before, the new tile opened hidden under the page, with the keyboard in it.
TEST_F(PageToolsViewTest, ANewTileDuringAPagesFullScreenOpensInSight) {
  harness->app().tileManager().switchToTile(ids[0]);
  pageFullScreen(0, true);
  ASSERT_TRUE(until([&] { return rectangles().size() == 1; }));
  // Drops the calls made during setup, so the list checked at the end holds only what the shortcut
  // caused.
  harness->host.clearCalls();
  ASSERT_TRUE(pressWithControl("T"));
  ASSERT_EQ(harness->app().tileManager().count(), 4);
  // The shortcut is expected to make the new tile active, which is how the test learns its id.
  const std::string added = *harness->app().tileManager().activeTileId();
  EXPECT_TRUE(until([&] {
    TileView* tile = screen->tileArea().tileView(added);
    // The rectangles cover only the three original tiles, so 3 means they are all back in sight;
    // the fourth is checked by its own id.
    return rectangles().size() == 3 && tile && tile->get_mapped() && tile->get_width() > 0 &&
           screen->topBar().get_visible();
  }));
  std::vector<std::string> leaves;
  for (const auto& call : harness->host.calls()) {
    if (call.method == "leavePageFullScreen") leaves.push_back(call.arguments.stringOr("tileId"));
  }
  // Comparing the whole list also fails on a second request or one for another tile.
  EXPECT_EQ(leaves, std::vector<std::string>{ids[0]});
}

TEST_F(PageToolsViewTest, FindBarShowsInTheActiveTileTakesTheKeysAndShowsTheCount) {
  harness->app().tileManager().switchToIndex(1);
  ASSERT_TRUE(pressWithControl("F"));
  FindBar& bar = view(1)->findBar();
  ASSERT_TRUE(until([&] {
    // The entry hands its focus to an inner text widget, so the focused widget is a descendant of
    // the entry and not the entry itself.
    Gtk::Widget* focus = window.get_focus();
    return bar.get_mapped() && focus && focus->is_ancestor(bar.entry());
  })) << "the field has the keys";
  EXPECT_FALSE(view(0)->findBar().get_visible());
  EXPECT_FALSE(view(2)->findBar().get_visible());

  bar.entry().set_text("quill");
  ASSERT_TRUE(until([&] {
    const auto& calls = harness->host.calls();
    return !calls.empty() && calls.back().method == "findInPage";
  })) << "the typed query reaches the page; the host heard "
      << ::testing::PrintToString(harness->host.callSummary()) << ", the field holds "
      << bar.entry().get_text();
  // The event carries a count but no position. The test sends no further result while the position
  // goes from 1 to 2 on Enter and back to 1 with the previous button, so the app does that
  // counting.
  harness->host.sendEvent(
      "findResult",
      Value::map({{"tileId", ids[1]}, {"query", "quill"}, {"matchCount", std::int64_t{5}}}));
  ASSERT_TRUE(until([&] { return bar.status().get_text() == "1 of 5"; }));
  g_signal_emit_by_name(bar.entry().gobj(), "activate");  // Enter
  EXPECT_TRUE(until([&] { return bar.status().get_text() == "2 of 5"; }));
  bar.previousButton().activate();
  EXPECT_TRUE(until([&] { return bar.status().get_text() == "1 of 5"; }));

  harness->host.sendEvent(
      "findResult",
      Value::map({{"tileId", ids[1]}, {"query", "quill"}, {"matchCount", std::int64_t{0}}}));
  EXPECT_TRUE(until([&] { return bar.status().get_text() == "No matches"; }));
  EXPECT_TRUE(bar.entry().has_css_class("error"));
  EXPECT_FALSE(bar.nextButton().get_sensitive());

  ASSERT_TRUE(harness->keyboard.dispatch(key(KeyEvent::Type::down, "Escape")));
  harness->settle();
  harness->drawFrame();
  EXPECT_TRUE(until([&] { return !bar.get_visible(); }));
}

// The field waits a moment before it searches; a screen update meanwhile (a page loading, say)
// used to put the query before the edit back over what was typed.
TEST_F(PageToolsViewTest, WhatIsTypedInTheFindBarOutlastsAScreenUpdateBeforeItsSearch) {
  harness->app().tileManager().switchToIndex(1);
  ASSERT_TRUE(pressWithControl("F"));
  FindBar& bar = view(1)->findBar();
  ASSERT_TRUE(until([&] { return bar.get_mapped(); }));
  bar.entry().set_text("quill");
  // Sent right after the edit, without settling in between, so the update arrives while the typed
  // text has not yet been searched for.
  harness->host.sendEvent("loadProgress",
                          Value::map({{"tileId", ids[1]}, {"progress", 0.5}, {"loading", true}}));
  // Seeing the progress line proves that the update reached this tile, so the text read next is
  // the text after it.
  ASSERT_TRUE(until([&] { return view(1)->loadProgress().get_mapped(); })) << "the screen updated";
  EXPECT_EQ(std::string(bar.entry().get_text()), "quill");
  EXPECT_TRUE(until([&] {
    // Looks through all the calls, since the search need not be the last one the host heard.
    for (const auto& call : harness->host.calls()) {
      if (call.method == "findInPage" && call.arguments.stringOr("query") == "quill") return true;
    }
    return false;
  })) << "and is searched for";
}

TEST_F(PageToolsViewTest, TheZoomLevelShowsInTheTileBarWhileNotDefaultAndAClickResetsIt) {
  Gtk::Button& zoom = view(0)->zoomButton();
  EXPECT_FALSE(zoom.get_visible());
  harness->app().pageTools().setZoom(ids[0], 1.5);
  // The factor is shown as a percentage: 1.5 becomes 150%.
  ASSERT_TRUE(until([&] { return zoom.get_mapped() && zoom.get_label() == "150%"; }));
  EXPECT_FALSE(view(1)->zoomButton().get_visible()) << "per tile";
  zoom.activate();
  harness->settle();
  EXPECT_TRUE(until([&] { return !zoom.get_visible(); }));
  EXPECT_DOUBLE_EQ(harness->app().pageTools().zoomOf(ids[0]), 1.0);
}

TEST_F(PageToolsViewTest, ALoadsProgressShowsAsALineAndAPlayingTileShowsASpeakerThatMutes) {
  Gtk::ProgressBar& line = view(0)->loadProgress();
  auto progress = [&](double fraction, bool loading) {
    harness->host.sendEvent(
        "loadProgress",
        Value::map({{"tileId", ids[0]}, {"progress", fraction}, {"loading", loading}}));
  };
  EXPECT_FALSE(line.get_visible());
  progress(0.3, true);
  // Exact equality works because the same literal is sent and read back, with no arithmetic
  // expected on the way.
  ASSERT_TRUE(until([&] { return line.get_mapped() && line.get_fraction() == 0.3; }));
  progress(0.8, true);
  EXPECT_TRUE(until([&] { return line.get_fraction() == 0.8; }));
  EXPECT_FALSE(view(1)->loadProgress().get_visible()) << "per tile";
  progress(1.0, false);
  EXPECT_TRUE(until([&] { return !line.get_visible(); })) << "gone when the load ends";

  TileSoundButton& speaker = view(0)->soundButton();
  EXPECT_FALSE(speaker.get_visible());
  harness->host.sendEvent("audioState",
                          Value::map({{"tileId", ids[0]}, {"playing", true}, {"muted", false}}));
  ASSERT_TRUE(until([&] { return speaker.get_mapped(); }));
  EXPECT_EQ(speaker.get_icon_name(), "audio-volume-high-symbolic");
  EXPECT_FALSE(view(1)->soundButton().get_visible());
  g_signal_emit_by_name(speaker.gobj(), "clicked");
  harness->settle();
  bool askedToMute = false;
  for (const auto& call : harness->host.calls()) {
    // A later matching call overwrites an earlier one, so the flag holds the last request made for
    // this tile.
    if (call.method == "setMuted" && call.arguments.stringOr("tileId") == ids[0])
      askedToMute = call.arguments["muted"].asBool();
  }
  EXPECT_TRUE(askedToMute);
  // The click only asked the host; this is the host's report that the tile is now muted, and the
  // icon is checked after it.
  harness->host.sendEvent("audioState",
                          Value::map({{"tileId", ids[0]}, {"playing", true}, {"muted", true}}));
  EXPECT_TRUE(until([&] { return speaker.get_icon_name() == "audio-volume-muted-symbolic"; }));
}

TEST_F(PageToolsViewTest, TheReaderControlShowsWhileTheReaderIsUpAndSaysWhyAPageHadNothingToRead) {
  ReaderButton& control = view(0)->readerButton();
  EXPECT_FALSE(control.get_visible());
  auto readerState = [&](bool shown, const std::string& problem) {
    harness->host.sendEvent(
        "readerState", Value::map({{"tileId", ids[0]}, {"shown", shown}, {"problem", problem}}));
  };
  readerState(true, "");
  ASSERT_TRUE(until([&] { return control.get_mapped(); }));
  EXPECT_TRUE(control.has_css_class("quill-reader-on"));
  EXPECT_FALSE(view(1)->readerButton().get_visible()) << "per tile";
  g_signal_emit_by_name(control.gobj(), "clicked");
  harness->settle();
  EXPECT_EQ(harness->host.calls().back().method, "leaveReader");
  readerState(false, "");
  EXPECT_TRUE(until([&] { return !control.get_visible(); }));
  // The reader is still not shown, yet the control has to come back, because a problem is text the
  // user must see.
  readerState(false, "This page has no article to read");
  EXPECT_TRUE(until([&] {
    return control.get_mapped() && control.get_label() == "This page has no article to read";
  }));
}

TEST_F(PageToolsViewTest, TheReaderControlIsInTheBarOfATileWhosePageLooksLikeAnArticle) {
  ReaderButton& control = view(0)->readerButton();
  auto available = [&](const std::string& tileId, bool article) {
    harness->host.sendEvent("readerAvailability",
                            Value::map({{"tileId", tileId}, {"available", article}}));
  };
  available(ids[0], true);
  ASSERT_TRUE(until([&] { return control.get_mapped(); }));
  // An article that is merely available differs from an open reader: the control is mapped but
  // lacks the class, and its click asks for showReader instead of leaveReader.
  EXPECT_FALSE(control.has_css_class("quill-reader-on"));
  EXPECT_EQ(control.get_label(), "");
  EXPECT_FALSE(view(1)->readerButton().get_visible()) << "per tile";
  g_signal_emit_by_name(control.gobj(), "clicked");
  harness->settle();
  EXPECT_EQ(harness->host.calls().back().method, "showReader");
  // The next page is no article.
  available(ids[0], false);
  EXPECT_TRUE(until([&] { return !control.get_visible(); }));
  // An id that matches no tile must not land on the first one. Nothing is expected to change, so
  // the test settles once and looks, rather than polling.
  available("no-such-tile", true);
  harness->settle();
  EXPECT_FALSE(control.get_visible());
}

}  // namespace
}  // namespace quill
