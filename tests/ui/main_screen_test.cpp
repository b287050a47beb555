#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "base/utils/deliberate_answer_gate.h"
#include "core/config/session_store.h"
#include "log_capture.h"
#include "main_loop_wait.h"
#include "screen_test.h"
#include "ui/app/key_event_adapter.h"
#include "ui/app/welcome_start_view.h"
#include "ui/modals/settings_dialog.h"
#include "ui/theme/app_theme.h"
#include "widget_search.h"
#include "xdotool.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::findShownButton;
using testing::iterateUntil;

// Gives its one child exactly the size it is told, as the tile area gives a tile its rectangle.
class SizedSlot : public Gtk::Widget {
 public:
  // The child is parented directly and only borrowed, so it must outlive the slot. The destructor
  // has to unparent it, since GTK warns about a widget that is finalized while it still has a
  // child.
  explicit SizedSlot(Gtk::Widget& child) : child_(child) { child_.set_parent(*this); }
  ~SizedSlot() override { child_.unparent(); }
  // Takes effect on a later layout pass, as queue_resize only asks for one. Callers wait until the
  // child reports the new size.
  void setChildSize(int width, int height) {
    width_ = width;
    height_ = height;
    queue_resize();
  }

 protected:
  // Minimum and natural size are the same, so the slot asks for exactly what it was told: for 320
  // by 300 it answers 320 horizontally and 300 vertically, whatever the other dimension is. A
  // baseline of -1 means there is none.
  void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override {
    minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? width_ : height_;
    minimumBaseline = naturalBaseline = -1;
  }
  // Ignores the space given to the slot itself, so a window larger than the told size does not
  // stretch the child.
  void size_allocate_vfunc(int, int, int) override {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    // GTK wants a widget measured before it is allocated and warns otherwise; the results are not
    // used. The height is measured for the told width, on which it may depend.
    child_.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline,
                   naturalBaseline);
    child_.measure(Gtk::Orientation::VERTICAL, width_, minimum, natural, minimumBaseline,
                   naturalBaseline);
    child_.size_allocate(Gtk::Allocation(0, 0, width_, height_), -1);
  }

 private:
  Gtk::Widget& child_;
  // Zero until setChildSize is called, so a new slot gives its child no room yet.
  int width_ = 0;
  int height_ = 0;
};

// A widget in a window of its own, given exactly the size the test tells.
struct SizedWindow {
  // The window's default size does not bind the child, whose size comes from the slot alone. The
  // test sets that size after the window is up.
  explicit SizedWindow(Gtk::Widget& child) : slot(child) {
    window.set_default_size(900, 700);
    window.set_child(slot);
    window.present();
  }
  // The slot leaves the window before the window is destroyed. The members then go in reverse
  // order, the window first and the slot after it, whose destructor lets go of the borrowed child.
  ~SizedWindow() {
    window.unset_child();
    window.destroy();
  }
  SizedSlot slot;
  Gtk::Window window;
};

// Starts at the parent, so the widget itself never matches. Gives the nearest ancestor of type T,
// or null once the walk has passed the root.
template <typename T>
T* ancestorOf(Gtk::Widget& widget) {
  for (Gtk::Widget* w = widget.get_parent(); w; w = w->get_parent()) {
    if (auto* found = dynamic_cast<T*>(w)) return found;
  }
  return nullptr;
}

// A 16 px page icon, base64 PNG as the host sends it.
std::string iconBase64() {
  // Every byte is 0x7f: 16 by 16 pixels of 4 bytes make 1024 bytes, with 64 to a row. The colour
  // does not matter to the tests, only that the icon can be decoded.
  GBytes* pixels = g_bytes_new(std::string(16 * 16 * 4, '\x7f').data(), 16 * 16 * 4);
  GdkTexture* texture = gdk_memory_texture_new(16, 16, GDK_MEMORY_R8G8B8A8, pixels, 16 * 4);
  // The texture keeps its own reference to the pixels, so this one can go at once.
  g_bytes_unref(pixels);
  GBytes* png = gdk_texture_save_to_png_bytes(texture);
  g_object_unref(texture);
  gsize size = 0;
  // The pointer belongs to the PNG bytes, which therefore must stay until the encoding is done.
  // The encoded text is an allocation of its own, freed once the string has copied it.
  const auto* data = static_cast<const guchar*>(g_bytes_get_data(png, &size));
  gchar* encoded = g_base64_encode(data, size);
  std::string icon = encoded;
  g_free(encoded);
  g_bytes_unref(png);
  return icon;
}

// The search address has %s where the query goes, so the typed word example gives a URL ending in
// ?q=example. The completion tests compare with that result.
AppConfig screenConfig(std::int64_t maxTiles) {
  AppConfig config;
  config.layout.tiles = maxTiles;
  config.search.url = "https://search.example.invalid/?q=%s";
  return config;
}

// The host's web views are stood in for by labels naming their tile and profile.
class MainScreenTest : public testing::ScreenTest {
 protected:
  // With the default room for four tiles a fifth opening pushes one out, which the eviction test
  // relies on. The layout walk passes nine to have all its tiles shown.
  explicit MainScreenTest(AppInfoConfig appInfo = {}, std::int64_t maxTiles = 4)
      : ScreenTest(screenConfig(maxTiles), 1200, 800, std::move(appInfo)) {
    // The label tells which tile and profile the view was made for. The counter goes up with each
    // view made, which lets a test tell a view that was kept from one that was replaced.
    views.registerFactory("browser/webview_view",
                          [this](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            ++embeddedViews;
                            return Gtk::make_managed<Gtk::Label>("web:" + parameters.tileId + ":" +
                                                                 parameters.profileId.text());
                          });
    window.set_title("quill-ui-test");
  }
  // Tests start from a mapped screen with a real width, since places worked out from an area of
  // width zero would mean nothing.
  void SetUp() override {
    ASSERT_TRUE(iterateUntil([&] { return screen->get_mapped() && screen->get_width() > 0; }));
  }
  // Until the screen has been brought up to date once more after `rebuildsBefore` rebuilds: the
  // way to see that a change has been drawn when what is checked is that something stayed.
  bool untilRebuiltSince(int rebuildsBefore) {
    // The count should be taken before the change. Taken later it may already include the rebuild,
    // and the wait would then need another one.
    return until([&] { return screen->rebuildCount() > rebuildsBefore; });
  }
  // Opens the tiles (the first URL ends up first), waits until the screen shows every one the
  // layout has room for, then runs what the app deferred until after that frame.
  [[nodiscard]] bool openTiles(const std::vector<std::string>& urls) {
    // A new tile takes the front place, so the list is opened backwards: for a, b, c the calls are
    // c, b, a.
    for (auto it = urls.rbegin(); it != urls.rend(); ++it)
      harness->run(harness->app().browserController().openTile(*it));
    // The views must exist before the frame is drawn, and settle must come after it, as it runs
    // what was put off until then. In another order that work would still be pending when the test
    // goes on.
    if (!until([&] { return allTilesShown(); })) return false;
    harness->drawFrame();
    harness->settle();
    return true;
  }
  // Looks only at the first tiles up to the layout's limit: with five tiles and room for four, the
  // fifth is not waited for. With no tiles it is true at once.
  bool allTilesShown() {
    const auto& tiles = harness->app().tileManager().tiles();
    const auto shown = std::min<std::size_t>(
        tiles.size(), static_cast<std::size_t>(harness->app().layoutManager().maxTiles()));
    for (std::size_t i = 0; i < shown; ++i) {
      if (!screen->tileArea().tileView(tiles[i]->tileId)) return false;
    }
    return true;
  }
  // The index counts in the manager's order and must be below the number of tiles. The result is
  // null while the tile has no view. After a move or an opening the same index can mean another
  // tile, so keep the tile id across such steps.
  TileView* viewAt(std::size_t index) {
    return screen->tileArea().tileView(harness->app().tileManager().tiles()[index]->tileId);
  }
  static std::string tooltipOf(Gtk::Widget& widget) { return widget.get_tooltip_text(); }

  int embeddedViews = 0;
};

TEST_F(MainScreenTest, WelcomeUntilTilesThenTilesAtTheLayoutsRectangles) {
  EXPECT_TRUE(screen->tileArea().welcomeShown());
  EXPECT_FALSE(screen->changeLayoutButton().get_sensitive());
  ASSERT_TRUE(openTiles({"https://a/", "https://b/", "https://c/"}));
  EXPECT_FALSE(screen->tileArea().welcomeShown());
  EXPECT_TRUE(screen->changeLayoutButton().get_sensitive());
  // A view can exist before the area has been given a size. Without the wait for a width, the
  // expected rectangles below could be worked out from zero.
  ASSERT_TRUE(iterateUntil([&] { return screen->tileArea().get_width() > 0 && viewAt(2); }));
  // The 24 is a margin of 12 on both sides. The layout calculates inside the margins, starting
  // from 0, so each expected edge is shifted by 12: an inner left of 0 must show as 12.
  const double width = std::max(0, screen->tileArea().get_width() - 24);
  const double height = std::max(0, screen->tileArea().get_height() - 24);
  const auto rects = harness->app().layoutManager().calculateRects(3, width, height);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto target =
        screen->tileArea().targetOf(harness->app().tileManager().tiles()[i]->tileId);
    ASSERT_TRUE(target);
    EXPECT_DOUBLE_EQ(target->left, rects[i].left + 12);
    EXPECT_DOUBLE_EQ(target->bottom, rects[i].bottom + 12);
  }
  EXPECT_EQ(viewAt(0)->visibleContent(), "web");
  EXPECT_EQ(embeddedViews, 3);

  // Three calls without an id close all three tiles, and with the last one gone the welcome screen
  // comes back.
  for (int i = 0; i < 3; ++i) harness->run(harness->app().browserController().closeTile());
  EXPECT_TRUE(until([&] { return screen->tileArea().welcomeShown(); }));
}

TEST_F(MainScreenTest, TheWelcomeScreenOffersAnAddressFieldTheProfilesAndTheSettings) {
  ASSERT_TRUE(screen->tileArea().welcomeShown());
  auto* start = dynamic_cast<WelcomeStartView*>(screen->tileArea().welcome()->introduction());
  ASSERT_TRUE(start);
  // GTK entries leave the typing to a text widget inside them, so the focus lies within the
  // address field and not on it. Hence the question for an ancestor and not for equality.
  ASSERT_TRUE(until([&] {
    Gtk::Widget* focus = window.get_focus();
    return focus && focus->is_ancestor(start->addressField());
  })) << "a new user types at once";
  // The keys come below what to do first.
  graphene_rect_t startBounds, keysBounds;
  Gtk::Label* keys = testing::findLabel(*screen->tileArea().welcome(), "HOTKEYS");
  ASSERT_TRUE(keys);
  // Both bounds are taken relative to the screen, as only then can their y values be compared.
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(start->gobj()), GTK_WIDGET(screen->gobj()),
                                        &startBounds));
  ASSERT_TRUE(
      gtk_widget_compute_bounds(GTK_WIDGET(keys->gobj()), GTK_WIDGET(screen->gobj()), &keysBounds));
  EXPECT_GE(keysBounds.origin.y, startBounds.origin.y + startBounds.size.height);

  // Each profile is there to choose, the first chosen.
  const auto& choices = start->profileChoices();
  ASSERT_EQ(choices.size(), harness->app().config().profiles.size());
  EXPECT_TRUE(choices[0]->get_active());
  // Choosing the second profile must release the first, and the tile opened next must take the
  // second.
  choices[1]->set_active(true);
  EXPECT_FALSE(choices[0]->get_active());
  // A host name typed without a scheme must open as an https address.
  start->addressField().set_text("example.org");
  g_signal_emit_by_name(start->addressField().gobj(), "activate");
  ASSERT_TRUE(until([&] { return harness->tileUrls().size() == 1; }));
  EXPECT_EQ(harness->tileUrls().front(), "https://example.org");
  EXPECT_EQ(harness->app().tileManager().tiles().front()->profileId,
            harness->app().config().profiles[1].id);

  harness->run(harness->app().browserController().closeTile());
  ASSERT_TRUE(until([&] { return screen->tileArea().welcomeShown(); }));
  // The start view is fetched again after each return of the welcome screen, as the earlier
  // pointer may belong to a view that is gone.
  start = dynamic_cast<WelcomeStartView*>(screen->tileArea().welcome()->introduction());
  ASSERT_TRUE(start);
  g_signal_emit_by_name(start->newTileButton().gobj(), "clicked");
  ASSERT_TRUE(until([&] { return harness->tileUrls().size() == 1; }));
  harness->run(harness->app().browserController().closeTile());
  ASSERT_TRUE(until([&] { return screen->tileArea().welcomeShown(); }));
  start = dynamic_cast<WelcomeStartView*>(screen->tileArea().welcome()->introduction());
  g_signal_emit_by_name(start->settingsButton().gobj(), "clicked");
  EXPECT_TRUE(until([&] { return harness->app().focus().dialogOpen(AppDialog::settings); }));
}

// The main screen with room for nine tiles and without animations, so that the bounds read after a
// layout pass are the final ones. The animation setting belongs to the process-wide default
// settings object, so the destructor turns it on again for the tests that follow.
class LayoutWalkTest : public MainScreenTest {
 protected:
  LayoutWalkTest() : MainScreenTest({}, 9) {
    // Tiles jump to their places, as on a desktop with animations turned off.
    settings->property_gtk_enable_animations() = false;
  }
  ~LayoutWalkTest() override { settings->property_gtk_enable_animations() = true; }
  Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
};

// Every layout, one to nine tiles, window sizes from small to large: each tile lies inside the
// tile area, gets at least its own minimum size (nothing of it is cut off), and overlaps no
// other; a tile left out for want of room comes back when the window grows.
TEST_F(LayoutWalkTest, EveryTileStaysInsideItsPlaceAtEverySize) {
  // A GTK widget has one parent at most, so the screen has to leave its own window before the slot
  // can take it.
  window.unset_child();
  SizedWindow sized(*screen);
  TileArea& area = screen->tileArea();
  const std::pair<int, int> sizes[] = {
      {480, 360}, {800, 600}, {1280, 800}, {1920, 1080}, {2560, 1440}};
  int minimumWidth = 0, minimumHeight = 0, natural = 0, b1 = -1, b2 = -1;
  // The screen must not ask for more than the smallest size walked through, 480 by 360. Otherwise
  // the slot would give it less than its minimum, and tiles would be cut off whatever the layout
  // did.
  screen->measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, natural, b1, b2);
  screen->measure(Gtk::Orientation::VERTICAL, -1, minimumHeight, natural, b1, b2);
  EXPECT_LE(minimumWidth, 480);
  EXPECT_LE(minimumHeight, 360);
  // Tiles are added one at a time and stay open, so the count grows from 1 to 9 and, from the
  // second round on, blank tiles lie beside pages.
  for (int count = 1; count <= 9; ++count) {
    // Pages and blank pages alike.
    const std::string url = count % 2 ? "https://t" + std::to_string(count) : "about:blank";
    harness->run(harness->app().browserController().openTile(url));
    ASSERT_TRUE(until([&] { return allTilesShown(); }));
    for (const std::string& layout : harness->app().layoutManager().availableLayouts()) {
      harness->app().layoutManager().setLayout(layout);
      for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(layout + ", " + std::to_string(count) + " tiles, " + std::to_string(width) +
                     "x" + std::to_string(height));
        sized.slot.setChildSize(width, height);
        // The whole screen is laid out in one pass: once it has the size, its tiles have too.
        ASSERT_TRUE(
            until([&] { return screen->get_width() == width && screen->get_height() == height; }));
        // A bar that crossed its narrow width changes on the next turn: let it.
        ASSERT_TRUE(until([] { return !g_main_context_pending(nullptr); }));
        std::vector<Gdk::Rectangle> placed;
        for (const auto& tile : harness->app().tileManager().tiles()) {
          TileView* view = area.tileView(tile->tileId);
          // A tile left out for want of room has no view, or a frame that is not shown, and takes
          // no part in the checks. The frame is the view's parent, and its bounds are the tile's
          // place.
          if (!view || !view->get_parent()->get_child_visible()) continue;
          Gtk::Widget& frame = *view->get_parent();
          graphene_rect_t bounds;
          ASSERT_TRUE(gtk_widget_compute_bounds(frame.gobj(), area.gobj(), &bounds));
          const Gdk::Rectangle r(
              static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
              static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height));
          EXPECT_GE(r.get_x(), 0);
          EXPECT_GE(r.get_y(), 0);
          EXPECT_LE(r.get_x() + r.get_width(), area.get_width());
          EXPECT_LE(r.get_y() + r.get_height(), area.get_height());
          int viewWidth = 0, viewHeight = 0, viewNatural = 0;
          view->measure(Gtk::Orientation::HORIZONTAL, -1, viewWidth, viewNatural, b1, b2);
          // The height is asked for the width the frame really has, because wrapped text needs
          // more height the narrower it gets.
          view->measure(Gtk::Orientation::VERTICAL, r.get_width(), viewHeight, viewNatural, b1, b2);
          EXPECT_LE(viewWidth, r.get_width()) << "nothing of the tile is cut off";
          EXPECT_LE(viewHeight, r.get_height()) << "nothing of the tile is cut off";
          // Each rectangle is compared with those placed before it, so every pair is checked once.
          // The copy is needed because intersect changes the rectangle it is called on. Tiles that
          // only touch share no area and pass.
          for (const Gdk::Rectangle& other : placed)
            EXPECT_TRUE(Gdk::Rectangle(r).intersect(other).has_zero_area()) << "overlap";
          placed.push_back(r);
        }
        EXPECT_GE(placed.size(), 1u);
        // Only the grid in a window of 1920 or wider must have room for all the tiles, even nine.
        // Elsewhere one shown tile is enough.
        if (width >= 1920 && layout == "grid") {
          EXPECT_EQ(placed.size(), static_cast<std::size_t>(count)) << "all fit a large window";
        }
      }
    }
  }
}

// Each write of the dark-theme setting reloads the toolkit's whole theme: tile changes must not.
// Tiles that appear together (a restored session) are built one per frame, the active tile
// first, each at its final place from the start: no tile moves while the others are built.
TEST_F(MainScreenTest, TilesShownTogetherAreBuiltOnePerFrameTheActiveFirstEachInItsPlace) {
  // Opened backwards, so the tiles stand in the order a, b, c, d and index 2 is c. The test does
  // not wait for the screen between the openings, as the tiles are to appear together.
  for (const char* url : {"https://d/", "https://c/", "https://b/", "https://a/"})
    harness->run(harness->app().browserController().openTile(url));
  harness->app().tileManager().switchToIndex(2);
  // A copy of the list, which keeps the order of this moment for the comparisons below.
  const auto tiles = harness->app().tileManager().tiles();
  ASSERT_EQ(tiles.size(), 4u);
  TileArea& area = screen->tileArea();
  std::vector<std::string> built;
  std::map<std::string, Rect> firstPlace;
  // The condition also observes. Each time it is asked, it notes the tiles built since the last
  // look and the first place with a width for each tile. Two new tiles in one look would break the
  // rule of one a frame. It ends when all four are built and placed.
  ASSERT_TRUE(until([&] {
    std::size_t newlyBuilt = 0;
    for (const auto& tile : tiles) {
      const std::string& id = tile->tileId;
      if (area.tileView(id) && std::find(built.begin(), built.end(), id) == built.end()) {
        built.push_back(id);
        ++newlyBuilt;
      }
      const auto target = area.targetOf(id);
      if (target && target->width() > 0 && !firstPlace.count(id)) firstPlace[id] = *target;
    }
    EXPECT_LE(newlyBuilt, 1u) << "one tile a frame";
    return built.size() == tiles.size() && firstPlace.size() == tiles.size();
  }));
  EXPECT_EQ(built.front(), tiles[2]->tileId) << "the active tile first";
  ASSERT_TRUE(until([] { return !g_main_context_pending(nullptr); }));
  // Once the loop is idle, each place must still equal the first one seen. A layout that made room
  // tile by tile would have moved the earlier tiles by now.
  for (const auto& tile : tiles) EXPECT_EQ(area.targetOf(tile->tileId), firstPlace[tile->tileId]);
}

TEST_F(MainScreenTest, RebuildsLeaveTheToolkitThemeAlone) {
  // Counts the change signals of the dark-theme property while tiles open and the layout changes.
  // As the expected result is that nothing happens, the rebuild counter has to show that the new
  // layout has been drawn before the count is read.
  int themeWrites = 0;
  auto connection = Gtk::Settings::get_default()
                        ->property_gtk_application_prefer_dark_theme()
                        .signal_changed()
                        .connect([&] { ++themeWrites; });
  ASSERT_TRUE(openTiles({"https://a/", "https://b/"}));
  const int rebuilds = screen->rebuildCount();
  harness->app().layoutManager().cycleLayout();
  ASSERT_TRUE(untilRebuiltSince(rebuilds));
  // The settings object outlives the test and the handler refers to a local counter, so the
  // handler must go before the test ends.
  connection.disconnect();
  EXPECT_EQ(themeWrites, 0);
}

TEST(ProfileStyles, SheetParsesForAnyProfileIdsAndColours) {
  // Awkward but possible input: a negative id, the largest 64-bit id and a colour that is none.
  // The sheet made from them must still parse without a single error.
  const std::vector<ProfileConfig> profiles = {
      {1, "Personal", "#43A047"}, {-7, "Odd", "not a colour"}, {INT64_MAX, "Big", "#1E88E5"}};
  std::vector<std::string> errors;
  auto provider = Gtk::CssProvider::create();
  provider->signal_parsing_error().connect(
      [&](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
        errors.push_back(error.what());
      });
  provider->load_from_data(AppTheme::css(ModeColors::lightDefaults()) +
                           AppTheme::profileCss(profiles, 0xFF2BB7A7));
  // The message is only built when the check fails, so front is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  // The class name is a prefix followed by the id, so -7 gives two hyphens in a row. An id that no
  // profile has, such as 5, gets the fallback class.
  EXPECT_EQ(profileStyleClass(profiles, -7), "quill-profile--7");
  EXPECT_EQ(profileStyleClass(profiles, 5), "quill-profile-unknown");
}

TEST_F(MainScreenTest, TheActiveTileCarriesItsProfileFrame) {
  ASSERT_TRUE(openTiles({"about:blank", "https://b/"}));
  TileView* first = viewAt(0);
  TileView* second = viewAt(1);
  // The tiles were opened without a choice of profile and are expected to carry the class of
  // profile 1.
  const std::string profileClass = profileStyleClass(harness->app().config().profiles, 1);
  EXPECT_TRUE(first->has_css_class("current"));
  EXPECT_TRUE(first->has_css_class(profileClass));
  EXPECT_FALSE(second->has_css_class("current"));
  harness->app().tileManager().switchToIndex(1);
  // A tile whose bar crossed a width refreshes on its own turn, ahead of the others: the test
  // waits for both.
  EXPECT_TRUE(
      until([&] { return second->has_css_class("current") && !first->has_css_class("current"); }));
}

TEST_F(MainScreenTest, HiddenBarsShowTheShowBarsButtonWhichBringsThemBack) {
  EXPECT_TRUE(screen->topBar().get_visible());
  EXPECT_FALSE(screen->showBarsButton().get_visible());
  harness->app().uiVisibility().hideBars();
  ASSERT_TRUE(until([&] { return !screen->topBar().get_visible(); }));
  EXPECT_TRUE(screen->showBarsButton().get_visible());
  g_signal_emit_by_name(screen->showBarsButton().gobj(), "clicked");
  ASSERT_TRUE(until([&] { return screen->topBar().get_visible(); }));
  // The button must bring back the tiles' bars as well as the top bar.
  EXPECT_TRUE(harness->app().uiVisibility().tileBarsVisible());
}

// Collects through a search that never succeeds: the visitor returns false for every widget, so
// the walk covers the whole tree. Window controls can be there without holding any button, which
// is why empty ones are passed over along with unmapped ones.
std::vector<Gtk::WindowControls*> shownWindowControls(Gtk::Widget& root) {
  std::vector<Gtk::WindowControls*> shown;
  testing::findWidget(root, [&](Gtk::Widget& w) {
    auto* controls = dynamic_cast<Gtk::WindowControls*>(&w);
    if (controls && controls->get_mapped() && !controls->get_empty()) shown.push_back(controls);
    return false;
  });
  return shown;
}

// Both bounds are taken in the root's coordinates, since the two widgets may have different
// parents. If either cannot be computed the answer is false, so callers make sure first that both
// are laid out.
bool overlap(Gtk::Widget& a, Gtk::Widget& b, Gtk::Widget& root) {
  graphene_rect_t first, second, both;
  return gtk_widget_compute_bounds(a.gobj(), root.gobj(), &first) &&
         gtk_widget_compute_bounds(b.gobj(), root.gobj(), &second) &&
         graphene_rect_intersection(&first, &second, &both);
}

TEST_F(MainScreenTest, TheShowBarsButtonKeepsClearOfTheWindowButtons) {
  harness->app().uiVisibility().hideBars();
  Gtk::Button& showBars = screen->showBarsButton();
  // Before the button is mapped and has a width, the overlap check could come out false for the
  // wrong reason.
  ASSERT_TRUE(until([&] { return showBars.get_mapped() && showBars.get_width() > 0; }));
  const std::vector<Gtk::WindowControls*> controls = shownWindowControls(*screen);
  ASSERT_FALSE(controls.empty()) << "the strip shows the window's buttons";
  for (Gtk::WindowControls* control : controls) EXPECT_FALSE(overlap(showBars, *control, *screen));
}

TEST_F(MainScreenTest, FullScreenShowsNoWindowButtonsAndSaysOnceHowToLeave) {
  // The window buttons must be seen first, or their absence in full screen would prove nothing.
  ASSERT_FALSE(shownWindowControls(*screen).empty());
  EXPECT_FALSE(screen->fullScreenNotice().get_visible());
  // The host's event alone puts the screen into its full-screen state; the test does not make its
  // window full screen.
  harness->host.sendEvent("fullScreenChanged", Value::map({{"isFullScreen", true}}));
  ASSERT_TRUE(until([&] { return screen->fullScreenNotice().get_mapped(); }));
  EXPECT_EQ(std::string(screen->fullScreenNotice().get_text()), "Press F11 to leave full screen");
  EXPECT_TRUE(shownWindowControls(*screen).empty());
  // Moves the harness's loop on by the whole time the notice stays, so the test need not wait for
  // real.
  harness->loop.advance(WindowFullScreenNotice::kShownFor);
  EXPECT_TRUE(until([&] { return !screen->fullScreenNotice().get_visible(); }));
  // With the bars hidden in full screen, the button shows over the page's corner.
  harness->app().uiVisibility().hideBars();
  EXPECT_TRUE(until([&] { return screen->showBarsButton().get_mapped(); }));
  EXPECT_TRUE(shownWindowControls(*screen).empty());
  harness->host.sendEvent("fullScreenChanged", Value::map({{"isFullScreen", false}}));
  EXPECT_TRUE(until([&] {
    return screen->showBarsButton().get_mapped() && !shownWindowControls(*screen).empty();
  }));
  EXPECT_FALSE(screen->fullScreenNotice().get_visible());
}

TEST_F(MainScreenTest, TheWelcomeScreenTooltipsAndTheFullScreenLineNameTheKeysInForce) {
  ASSERT_TRUE(until([&] { return testing::findLabel(*screen, "Ctrl+L") != nullptr; }));
  // Three kinds of change in one set: all the other browsers' keys, a different key for one
  // command and no key for another. The two single changes come after the whole set so that it
  // cannot replace them.
  KeyBindings keys;
  keys.useOtherBrowsersKeys();
  keys.set(KeyCommand::fullScreen, KeyAccelerator::parse("<Shift>F11"));
  keys.set(KeyCommand::closeTile, std::nullopt);
  harness->app().keyboard().setBindings(keys);
  EXPECT_TRUE(until([&] { return testing::findLabel(*screen, "Ctrl+Shift+L") != nullptr; }))
      << "the layout's key in the welcome screen's list";
  EXPECT_TRUE(testing::findLabel(*screen, "Ctrl+L or Alt+D")) << "the address field's";
  EXPECT_EQ(tooltipOf(screen->showBarsButton()), "Show Bars (Ctrl+Shift+B)");

  ASSERT_TRUE(openTiles({"https://a.example/"}));
  // A command without a key loses the brackets in its tooltip as well, so the text is the bare
  // name and not a name with empty brackets.
  EXPECT_EQ(tooltipOf(viewAt(0)->closeButton()), "Close tile") << "a command without a key";
  EXPECT_EQ(tooltipOf(viewAt(0)->backButton()), "Back (Ctrl+[)");
  harness->host.sendEvent("fullScreenChanged", Value::map({{"isFullScreen", true}}));
  ASSERT_TRUE(until([&] { return screen->fullScreenNotice().get_mapped(); }));
  EXPECT_EQ(std::string(screen->fullScreenNotice().get_text()),
            "Press Shift+F11 to leave full screen");
  harness->host.sendEvent("fullScreenChanged", Value::map({{"isFullScreen", false}}));
}

TEST_F(MainScreenTest, ContentFollowsFailuresBlankPagesAndProfiles) {
  ASSERT_TRUE(openTiles({"about:blank", "https://b/"}));
  TileView* blank = viewAt(0);
  TileView* page = viewAt(1);
  EXPECT_EQ(blank->visibleContent(), "blank");
  EXPECT_EQ(page->visibleContent(), "web");
  const std::string blankId = blank->tileId();
  harness->host.sendEvent("navigationError", Value::map({{"tileId", blankId},
                                                         {"failingUrl", "https://x/"},
                                                         {"domain", "NSURLErrorDomain"},
                                                         {"code", -1004},
                                                         {"message", "refused"}}));
  EXPECT_TRUE(until([&] { return blank->visibleContent() == "error"; }))
      << "a failure wins over a blank URL";
  // Taken just before the switch, so that exactly one more view means the old one was replaced
  // once.
  const int before = embeddedViews;
  harness->run(harness->app().browserController().switchProfile(page->tileId(), 2, "https://b/"));
  EXPECT_TRUE(until([&] { return embeddedViews == before + 1; }))
      << "a new profile means a new native view";
  // The navigation should leave the view alone, so there is no new view to wait for. The rebuild
  // counter shows that the screen has dealt with the event before the unchanged number is read.
  const int rebuilds = screen->rebuildCount();
  harness->host.sendNavigationEvent(page->tileId(), "https://b/next", "commit");
  ASSERT_TRUE(untilRebuiltSince(rebuilds));
  EXPECT_EQ(embeddedViews, before + 1) << "navigation keeps it";
}

TEST_F(MainScreenTest, HostileErrorTextIsShownAsTextAndDoesNotStallTheWindow) {
  ASSERT_TRUE(openTiles({"https://a/"}));
  // Markup and quotes followed by 1,048,576 letters (1 << 20), sent both as the address and as the
  // message. The text has no break for over a megabyte, the costly case for laying out lines.
  const std::string hostile =
      "<script>alert('x')</script> \"quoted\" <b>" + std::string(1 << 20, 'm');
  harness->host.sendEvent("navigationError", Value::map({{"tileId", viewAt(0)->tileId()},
                                                         {"failingUrl", hostile},
                                                         {"domain", "NSURLErrorDomain"},
                                                         {"code", -1004},
                                                         {"message", hostile}}));
  const gint64 start = g_get_monotonic_time();
  ASSERT_TRUE(until([&] { return viewAt(0)->visibleContent() == "error"; }));
  // The window keeps drawing frames: a stall would hold the loop for seconds.
  int frames = 0;
  // The frame clock calls this once a frame, and returning true keeps it in place. It must be
  // removed before the counter it refers to goes out of scope.
  const guint tick = screen->add_tick_callback([&frames](const Glib::RefPtr<Gdk::FrameClock>&) {
    ++frames;
    return true;
  });
  EXPECT_TRUE(iterateUntil([&] { return frames >= 3; }, std::chrono::seconds(5)));
  screen->remove_tick_callback(tick);
  // The five seconds cover the wait for the error page as well as the three frames, while the
  // limit given to iterateUntil covers the frames alone.
  EXPECT_LT(g_get_monotonic_time() - start, 5 * G_USEC_PER_SEC);
}

// A stopped or crashed page comes back from its own error page, whatever the tile's bar shows.
TEST_F(MainScreenTest, TheErrorPagesReloadLoadsTheTileAgain) {
  ASSERT_TRUE(openTiles({"https://a/"}));
  const std::string tileId = viewAt(0)->tileId();
  harness->host.sendEvent("navigationError",
                          Value::map({{"tileId", tileId},
                                      {"failingUrl", "https://a/"},
                                      {"domain", "WebProcessTerminated"},
                                      {"code", 1},
                                      {"message", "The page stopped working."}}));
  ASSERT_TRUE(until([&] { return viewAt(0)->visibleContent() == "error"; }));
  // The content is already called error when the button may not be on the screen yet; mapped means
  // that a user could press it.
  ASSERT_TRUE(until([&] { return viewAt(0)->errorReloadButton().get_mapped(); }));
  // Earlier calls are dropped, so a reload found below can only come from the click.
  harness->host.clearCalls();
  g_signal_emit_by_name(viewAt(0)->errorReloadButton().gobj(), "clicked");
  // The click reaches the host through deferred work, so each look settles the harness first. All
  // the calls are searched, as the reload need not be the last one.
  EXPECT_TRUE(until([&] {
    harness->settle();
    for (const auto& call : harness->host.calls()) {
      if (call.method == "reload" && call.arguments.stringOr("tileId") == tileId) return true;
    }
    return false;
  }));
}

TEST_F(MainScreenTest, TheErrorPageCentresWhatFitsAndScrollsToTheEndOfWhatDoesNot) {
  ASSERT_TRUE(openTiles({"https://a/"}));
  const std::string tileId = viewAt(0)->tileId();
  // A second view of the tile, sized by the test.
  TileView view(harness->app(), views, tileId);
  // Declared after the view and so destroyed before it, which takes the view out of its slot while
  // it still exists.
  SizedWindow sized(view);
  std::string longMessage;
  // Forty times 47 characters make 1,880, more than a tile of 320 by 300 can show at once.
  for (int i = 0; i < 40; ++i) longMessage += "The server closed the connection unexpectedly. ";
  struct Case {
    const char* what;
    std::string message;
    std::string url;
    int width;
    int height;
  } cases[] = {
      {"short text in a large tile", "refused", "https://short.example/", 600, 600},
      {"long text in a small tile", longMessage, "https://long.example/" + std::string(300, 'q'),
       320, 300},
  };
  for (const Case& c : cases) {
    harness->host.sendEvent("navigationError", Value::map({{"tileId", tileId},
                                                           {"failingUrl", c.url},
                                                           {"domain", "NSURLErrorDomain"},
                                                           {"code", -1004},
                                                           {"message", c.message}}));
    // Waits for this case's own address, because the failure of the case before is still stored
    // when the second one starts.
    ASSERT_TRUE(until([&] {
      const auto failure = harness->app().pageStates().navigationFailure(tileId);
      return failure && failure->url == c.url;
    })) << c.what;
    // This view belongs to no tile area, so the test refreshes it itself. It must do so after the
    // failure has been stored, or the view would show the previous one.
    view.refresh();
    sized.slot.setChildSize(c.width, c.height);
    Gtk::Label* url = nullptr;
    Gtk::ScrolledWindow* scroller = nullptr;
    // The label is looked up anew at each try, as a refresh may have replaced the widgets. The
    // page size must equal the scroller's height, which shows that the adjustment has taken in the
    // new layout and can be used below.
    ASSERT_TRUE(until([&] {
      url = testing::findLabel(view, c.url);
      scroller = url ? ancestorOf<Gtk::ScrolledWindow>(*url) : nullptr;
      const Gtk::Allocation given = view.get_allocation();
      return scroller && scroller->get_mapped() && given.get_width() == c.width &&
             given.get_height() == c.height &&
             scroller->get_vadjustment()->get_page_size() == scroller->get_height();
    })) << c.what
        << ": the tile is " << view.get_allocation().get_width() << " wide"
        << (scroller ? "" : ", its error page not in a scrolled window");
    EXPECT_LE(url->get_width(), scroller->get_width()) << c.what << ": the address wraps";
    EXPECT_FALSE(url->get_layout()->is_ellipsized()) << c.what << ": all of the address shows";

    const auto vertical = scroller->get_vadjustment();
    // The page scrolls when its content, upper, is taller than the visible part, page_size. The
    // limit of 400 only tells the two cases apart: the tile of height 300 must scroll, the one of
    // 600 must not.
    const bool scrolls = vertical->get_upper() > vertical->get_page_size();
    EXPECT_EQ(scrolls, c.height < 400) << c.what;
    // An adjustment's highest value is upper minus page_size, so this goes to the very end. Where
    // everything fits, that value is zero and nothing moves.
    vertical->set_value(vertical->get_upper() - vertical->get_page_size());
    // The end of the page is reachable: the address is within the visible part.
    graphene_rect_t bounds;
    ASSERT_TRUE(until([&] {
      return gtk_widget_compute_bounds(GTK_WIDGET(url->gobj()), GTK_WIDGET(scroller->gobj()),
                                       &bounds) &&
             bounds.origin.y >= 0 && bounds.origin.y + bounds.size.height <= scroller->get_height();
    })) << c.what
        << ": the address is at " << bounds.origin.y << " in " << scroller->get_height();
    if (!scrolls) {
      Gtk::Widget& page = *url->get_parent();
      ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(page.gobj()), GTK_WIDGET(scroller->gobj()),
                                            &bounds));
      // What is left of the scroller's height under the page. When centred it equals the space
      // above, origin.y, with one pixel allowed for an odd remainder.
      const double below = scroller->get_height() - bounds.origin.y - bounds.size.height;
      EXPECT_NEAR(bounds.origin.y, below, 1.0) << c.what << ": the page is centred";
    }
  }
}

TEST_F(MainScreenTest, BarRegimesAndTheContextualButton) {
  // Split layout: the large tile has a wide bar, the strip on the right a narrow one.
  harness->app().layoutManager().setLayout("split-horizontal");
  ASSERT_TRUE(openTiles({"https://a/", "https://b/"}));
  TileView* view = viewAt(0);
  TileView* narrow = viewAt(1);
  // The disappearing profile buttons are the sign that the strip has taken its narrow layout; only
  // then are its other controls checked.
  ASSERT_TRUE(iterateUntil([&] { return !narrow->profileButtons().get_visible(); }));
  EXPECT_TRUE(narrow->contextualButton().get_visible()) << "reload stays in a narrow bar";
  EXPECT_TRUE(narrow->backButton().get_visible());
  EXPECT_TRUE(view->profileButtons().get_visible());
  EXPECT_TRUE(view->contextualButton().get_visible());
  // With the focus in the address field the contextual button says Go, so the focus is taken away
  // before Stop and Refresh are checked. The end of the test gives it back to see Go.
  gtk_root_set_focus(GTK_ROOT(window.gobj()), nullptr);
  ASSERT_TRUE(until([&] { return !view->addressEntry().fieldHasFocus(); }));
  Gtk::Button& contextual = view->contextualButton();
  harness->host.sendNavigationEvent(view->tileId(), "https://a/", "provisional");
  EXPECT_TRUE(until([&] { return tooltipOf(contextual) == "Stop"; })) << tooltipOf(contextual);
  harness->host.sendNavigationEvent(view->tileId(), "https://a/", "finish");
  EXPECT_TRUE(until([&] { return tooltipOf(contextual) == "Refresh (Ctrl+R)"; }))
      << tooltipOf(contextual);
  view->addressEntry().grab_focus();
  EXPECT_TRUE(until([&] { return tooltipOf(contextual) == "Go"; })) << tooltipOf(contextual);
}

// The bar lies inside the tile's frame and its own margins; its layout goes by its own width.
TEST_F(MainScreenTest, TheBarIsWideFrom480PixelsOfItsOwnWidth) {
  ASSERT_TRUE(openTiles({"https://a/"}));
  // A single profile shows no buttons at any width, which would leave nothing to tell a wide bar
  // from a narrow one.
  ASSERT_GE(harness->app().config().profiles.size(), 2u);
  // A second tile area, given exact widths by the test.
  TileArea area(harness->app(), views);
  SizedWindow sized(area);
  // The screen does not look after this second area, so the test has it build its tile view by
  // hand.
  area.sync();
  TileView* view = area.tileView(viewAt(0)->tileId());
  ASSERT_TRUE(view);
  Gtk::Widget& bar = view->browserBar();
  sized.slot.setChildSize(800, 300);
  ASSERT_TRUE(until([&] { return area.get_width() == 800 && bar.get_width() > 0; }));
  // The tile area's margins, the tile's frame and the bar's margins, as laid out.
  const int inset = area.get_width() - bar.get_width();
  // The two sets of checks exclude each other through the profile buttons and the compact class,
  // so a bar halfway between the layouts passes neither.
  const auto wideControlsShown = [&] {
    return view->contextualButton().get_visible() && view->profileButtons().get_visible() &&
           !bar.has_css_class("compact");
  };
  const auto narrowControlsShown = [&] {
    return view->contextualButton().get_visible() && view->backButton().get_visible() &&
           !view->profileButtons().get_visible() && view->addressEntry().get_visible() &&
           bar.has_css_class("compact");
  };
  // Each width flips the layout, so that every step has a change to wait for.
  struct Case {
    // The bar's own width, without the inset. Wide begins at 480 itself: 479 is still narrow, and
    // 478 and 481 look one pixel further on either side.
    int barWidth;
    bool wide;
  } cases[] = {{479, false}, {480, true}, {478, false}, {481, true}, {479, false}};
  for (const Case& c : cases) {
    // The bar is narrower than the area by the inset measured above, so asking for 480 plus the
    // inset gives a bar of exactly 480. This works because the inset is the same at each width and
    // in both layouts.
    sized.slot.setChildSize(c.barWidth + inset, 300);
    EXPECT_TRUE(until([&] {
      return bar.get_width() == c.barWidth &&
             (c.wide ? wideControlsShown() : narrowControlsShown());
    })) << "a bar "
        << bar.get_width() << " px wide should be " << (c.wide ? "wide" : "narrow");
  }
}

// Only direct children that are buttons count, in the order in which the box shows them.
std::vector<std::string> buttonTexts(Gtk::Box& box) {
  std::vector<std::string> texts;
  for (Gtk::Widget* child = box.get_first_child(); child; child = child->get_next_sibling())
    if (auto* button = dynamic_cast<Gtk::Button*>(child)) texts.push_back(button->get_label());
  return texts;
}

TEST_F(MainScreenTest, ProfileButtonsSayTheirLabelsWholeWhereTheBarHasRoom) {
  ASSERT_TRUE(openTiles({"https://a/"}));
  TileArea area(harness->app(), views);
  SizedWindow sized(area);
  area.sync();
  TileView* view = area.tileView(viewAt(0)->tileId());
  ASSERT_TRUE(view);
  using Texts = std::vector<std::string>;
  // Goes from narrow to wide and back, so the labels must grow whole and also shrink again. Short
  // means the first two letters: Personal becomes Pe and Work becomes Wo.
  struct Case {
    int tileWidth;
    Texts texts;
  } cases[] = {{520, {"Pe", "Wo"}}, {1000, {"Personal", "Work"}}, {600, {"Pe", "Wo"}}};
  for (const Case& c : cases) {
    sized.slot.setChildSize(c.tileWidth, 300);
    EXPECT_TRUE(until([&] { return buttonTexts(view->profileButtons()) == c.texts; }))
        << c.tileWidth << " px: " << ::testing::PrintToString(buttonTexts(view->profileButtons()));
  }
}

// From the smallest tile the area gives up: back, reload and close stay on the bar, and no page
// of the app's own (a page, blank, an error with a long message) asks for more width than the
// tile has, which would cut off its right edge.
TEST_F(MainScreenTest, TheSmallestTileKeepsBackReloadAndCloseAndItsPagesFitItsWidth) {
  ASSERT_TRUE(openTiles({"https://a/", "about:blank", "https://c/"}));
  harness->host.sendEvent("navigationError",
                          Value::map({{"tileId", viewAt(2)->tileId()},
                                      {"failingUrl", "https://a-rather-long-host.example/path"},
                                      {"domain", "NSURLErrorDomain"},
                                      {"code", -1004},
                                      {"message", "Could not connect: Connection refused"}}));
  ASSERT_TRUE(until([&] { return viewAt(2)->visibleContent() == "error"; }));
  // What else a bar holds: the mark of a plain http page and the page's icon.
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string tileId = viewAt(i)->tileId();
    harness->host.sendEvent(
        ConnectionSecurityReport::kEvent,
        ConnectionSecurityReport{tileId, "http://a/", ConnectionSecurity::notSecure, std::nullopt}
            .encode());
    harness->host.sendEvent("faviconChanged",
                            Value::map({{"tileId", tileId}, {"png", iconBase64()}}));
    // The mark must be there before anything is measured, or the bar would be checked with less in
    // it than it can hold.
    ASSERT_TRUE(until([&] { return viewAt(i)->connectionMark().get_visible(); }));
  }
  window.unset_child();
  SizedWindow sized(*screen);
  TileArea& area = screen->tileArea();
  int smallest = 0, natural = 0, b1 = -1, b2 = -1;
  // The least width the screen asks for becomes the narrowest window tried below.
  screen->measure(Gtk::Orientation::HORIZONTAL, -1, smallest, natural, b1, b2);
  // Starts above every width tried, so the first tile shown replaces it. The check at the end then
  // proves that the walk really met tiles near the smallest size, within 40 pixels, and did not
  // pass for lack of them.
  int narrowest = 10'000;
  // Each tile in turn comes first: the smallest window shows the first alone.
  for (int turn = 0; turn < 3; ++turn) {
    // Brings the last of the three to the front: 0 1 2 becomes 2 0 1, then 1 2 0, then 0 1 2
    // again. After three turns each tile has been first once.
    harness->app().tileManager().moveTile(2, 0);
    for (const std::string layout : {"grid", "split-horizontal"}) {
      harness->app().layoutManager().setLayout(layout);
      for (const int width : {smallest, 700, 1000}) {
        sized.slot.setChildSize(width, 700);
        ASSERT_TRUE(until([&] { return screen->get_width() == width; }));
        // A bar that crossed its narrow width changes on the next turn: let it.
        ASSERT_TRUE(until([] { return !g_main_context_pending(nullptr); }));
        for (const auto& tile : harness->app().tileManager().tiles()) {
          TileView* view = area.tileView(tile->tileId);
          if (!view || !view->get_parent()->get_child_visible()) continue;
          Gtk::Widget& frame = *view->get_parent();
          const std::string what =
              view->visibleContent() + " in " + layout + " at " + std::to_string(width);
          narrowest = std::min(narrowest, frame.get_width());
          int minimum = 0;
          view->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
          EXPECT_LE(minimum, frame.get_width()) << what << ": the tile is cut off";
          // A list in braces needs one element type, hence the casts to the common widget class.
          for (Gtk::Widget* control : {static_cast<Gtk::Widget*>(&view->backButton()),
                                       static_cast<Gtk::Widget*>(&view->contextualButton()),
                                       static_cast<Gtk::Widget*>(&view->closeButton())}) {
            EXPECT_TRUE(control->get_mapped()) << what;
            // The narrow bar's style reaches the layout with the next frame.
            const auto rightEdge = [&] {
              graphene_rect_t bounds;
              // A control without bounds counts as lying far past any edge, so the wait goes on
              // until it has some. The half pixel in the check allows for fractions in the bounds.
              if (!gtk_widget_compute_bounds(control->gobj(), frame.gobj(), &bounds)) return 1e9f;
              return bounds.origin.x + bounds.size.width;
            };
            EXPECT_TRUE(until([&] { return rightEdge() <= frame.get_width() + 0.5; }))
                << what << ": a control lies past the tile's edge, at " << rightEdge() << " of "
                << frame.get_width();
          }
        }
      }
    }
  }
  EXPECT_LE(narrowest, TileArea::kSmallestTileWidth + 40) << "the smallest tiles were seen";
}

// Tiles told apart at a glance: the page's icon beside the address, its title where there is
// room; a page's broken icon shows none.
TEST_F(MainScreenTest, EachTileShowsItsPagesIconAndItsTitleWhereThereIsRoom) {
  harness->app().layoutManager().setLayout("split-horizontal");
  ASSERT_TRUE(openTiles({"https://a/", "https://b/"}));
  const std::string icon = iconBase64();

  TileView* wide = viewAt(0);
  TileView* narrow = viewAt(1);
  for (TileView* view : {wide, narrow}) {
    harness->host.sendEvent("faviconChanged",
                            Value::map({{"tileId", view->tileId()}, {"png", icon}}));
    harness->host.sendEvent("titleChanged",
                            Value::map({{"tileId", view->tileId()}, {"title", "Bars and more"}}));
  }
  EXPECT_TRUE(until(
      [&] { return wide->pageIdentity().iconShown() && narrow->pageIdentity().iconShown(); }));
  EXPECT_TRUE(until([&] { return wide->pageIdentity().title().get_mapped(); }));
  EXPECT_EQ(std::string(wide->pageIdentity().title().get_text()), "Bars and more");
  EXPECT_FALSE(narrow->pageIdentity().title().get_visible())
      << "a narrow bar keeps its room for the address";

  // The tile already shows an icon, so this checks that one that cannot be shown takes the old one
  // away and does not leave it standing for a page it no longer belongs to.
  harness->host.sendEvent("faviconChanged",
                          Value::map({{"tileId", wide->tileId()}, {"png", "bm90IGEgcG5n"}}));
  EXPECT_TRUE(until([&] { return !wide->pageIdentity().iconShown(); }));
  harness->host.sendEvent("faviconChanged",
                          Value::map({{"tileId", narrow->tileId()}, {"png", ""}}));
  EXPECT_TRUE(until([&] { return !narrow->pageIdentity().iconShown(); }));
}

TEST_F(MainScreenTest, CompletionSubmitsTheHighlightedSuggestionOrTheTypedText) {
  // Two of the three addresses have example in their host, one of them in capitals, so the match
  // must ignore case. The third must not turn up in the list.
  for (const char* url :
       {"https://example.com/one", "https://EXAMPLE.org/two", "https://other.net/"})
    harness->app().history().recordVisit(url, 1);
  ASSERT_TRUE(openTiles({"about:blank"}));
  TileView* view = viewAt(0);
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  view->addressEntry().grab_focus();
  ASSERT_TRUE(until([&] { return view->addressEntry().fieldHasFocus(); }));
  ASSERT_TRUE(testing::xdotool({"type", "example"}));
  // Two addresses, then the search for the text.
  ASSERT_TRUE(iterateUntil([&] { return view->addressEntry().suggestions().size() == 3; }));
  EXPECT_EQ(view->addressEntry().rows().back().kind, CompletionRow::Kind::search);
  // Read before the keys are pressed, since submitting may close the list and empty it.
  const std::string second = view->addressEntry().suggestions()[1];
  // The first Down highlights the first row and the second Down the row at index 1, which Return
  // then submits.
  ASSERT_TRUE(testing::xdotool({"key", "Down", "Down", "Return"}));
  // Each look settles the harness, so that the submission can reach the host as a navigate call.
  ASSERT_TRUE(iterateUntil([&] {
    harness->settle();
    return !harness->host.calls().empty() && harness->host.calls().back().method == "navigate";
  }));
  EXPECT_EQ(harness->host.calls().back().arguments.stringOr("url"), second);
}

TEST_F(MainScreenTest, ArrowUpLeavesTheListAndPlainEnterSubmitsTheTypedText) {
  for (const char* url : {"https://example.com/one", "https://example.org/two"})
    harness->app().history().recordVisit(url, 1);
  ASSERT_TRUE(openTiles({"about:blank"}));
  TileView* view = viewAt(0);
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  struct Case {
    // Down and then Up ends with no row highlighted, so Return must do the same as without any
    // arrow key.
    std::vector<std::string> keys;
    const char* what;
  } cases[] = {{{"Down", "Up", "Return"}, "down then up"}, {{"Return"}, "plain enter"}};
  for (const Case& c : cases) {
    // The field is emptied for each case, because what the case before submitted may still be in
    // it and typing would add to that.
    view->addressEntry().grab_focus();
    view->addressEntry().set_text("");
    ASSERT_TRUE(until([&] {
      return view->addressEntry().fieldHasFocus() && view->addressEntry().get_text().empty();
    })) << c.what;
    ASSERT_TRUE(testing::xdotool({"type", "example"}));
    ASSERT_TRUE(iterateUntil([&] { return view->addressEntry().suggestions().size() == 3; }))
        << c.what;
    // All the keys go to a single xdotool run, as its key command takes any number of names and
    // presses them in order.
    std::vector<std::string> arguments{"key"};
    arguments.insert(arguments.end(), c.keys.begin(), c.keys.end());
    // Cleared after the typing and before the keys, so the navigate call found next belongs to
    // this case.
    harness->host.clearCalls();
    ASSERT_TRUE(testing::xdotool(arguments));
    ASSERT_TRUE(iterateUntil([&] {
      harness->settle();
      return !harness->host.calls().empty() && harness->host.calls().back().method == "navigate";
    })) << c.what;
    EXPECT_EQ(harness->host.calls().back().arguments.stringOr("url"),
              "https://search.example.invalid/?q=example")
        << c.what << ": the typed text is submitted, here as a search";
  }
}

TEST_F(MainScreenTest, RefusedOpeningsAreToldAtTheTopOfTheWindowForTenSeconds) {
  ASSERT_TRUE(openTiles({"https://1/"}));
  // The number is handed to the notice directly, as its wording and its time on the screen are
  // checked here, not the refusing itself.
  harness->app().refusedOpeningsNotice().show(497);
  RefusedOpeningsToast& toast = screen->refusedOpeningsToast();
  ASSERT_TRUE(until([&] { return toast.get_reveal_child(); }));
  EXPECT_EQ(std::string(toast.label().get_text()),
            "497 pages from another program were not opened: no tile was free");
  harness->loop.advance(RefusedOpeningsNotice::kShownFor);
  EXPECT_TRUE(until([&] { return !toast.get_reveal_child(); }));
}

TEST_F(MainScreenTest, ATypedAddressIsShownAsLoadingInTheTileUntilItsPageCommits) {
  ASSERT_TRUE(openTiles({"https://a/"}));
  // Submits through the navigation service, so the line over the page must come from the app's
  // state and not from anything typed into the field.
  harness->app().navigation().submitUrl(*harness->app().tileManager().tiles()[0],
                                        "https://b.example/");
  EXPECT_TRUE(until([&] {
    return std::string(viewAt(0)->linkTarget().get_text()) == "Loading https://b.example/";
  }));
}

TEST_F(MainScreenTest, OneProfileShowsNoProfileButtons) {
  // A copy of the settings in force with the profiles cut down to one. It is applied before the
  // tile opens, so the bar is made for a single profile from the start.
  AppConfig single = harness->app().config();
  single.profiles = {{1, "Solo", "#43A047"}};
  harness->run(harness->app().applyConfig(single));
  ASSERT_TRUE(openTiles({"https://a/"}));
  EXPECT_FALSE(viewAt(0)->profileButtons().get_visible());
}

TEST_F(MainScreenTest, EvictionNoticeOffersUndo) {
  // Four tiles fill the fixture's limit, so the fifth opening has to push one out.
  ASSERT_TRUE(openTiles({"https://1/", "https://2/", "https://3/", "https://4/"}));
  harness->run(harness->app().browserController().openTile("https://5/"));
  EvictionToast& toast = screen->evictionToast();
  ASSERT_TRUE(until([&] { return toast.get_reveal_child(); }));
  g_signal_emit_by_name(toast.undoButton().gobj(), "clicked");
  const std::vector<std::string> before{"https://1/", "https://2/", "https://3/", "https://4/"};
  // Whole lists are compared, so the undo must put the tile back in its old place and not merely
  // open it again.
  EXPECT_TRUE(until([&] { return harness->tileUrls() == before; }))
      << "the evicted tile is back and the new one closed";
  EXPECT_FALSE(toast.get_reveal_child());
  // A second eviction, this time left unanswered, to see the offer go away after ten seconds on
  // the harness's loop.
  harness->run(harness->app().browserController().openTile("https://6/"));
  ASSERT_TRUE(until([&] { return toast.get_reveal_child(); }));
  harness->loop.advance(milliseconds(10'000));
  EXPECT_TRUE(until([&] { return !toast.get_reveal_child(); }));
}

TEST_F(MainScreenTest, HelpAndSettingsOpenOnceAndEscapeCloses) {
  // Called twice on purpose: the second call must not stack another dialog, so that the single
  // closeDialog below ends the help.
  screen->openHelpDialog();
  screen->openHelpDialog();
  EXPECT_TRUE(screen->dialogOpen());
  EXPECT_TRUE(harness->app().focus().dialogOpen(AppDialog::help));
  screen->openSettingsDialog();
  EXPECT_FALSE(harness->app().focus().dialogOpen(AppDialog::settings))
      << "settings never opens over another dialog";
  screen->closeDialog();
  EXPECT_FALSE(harness->app().focus().dialogOpen(AppDialog::help));

  screen->openSettingsDialog();
  ASSERT_TRUE(until([&] { return screen->dialog() && screen->dialog()->get_mapped(); }));
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(screen->dialog());
  ASSERT_TRUE(scroller);
  // GTK puts a viewport between a scrolled window and a child that cannot scroll by itself, so the
  // dialog may be one level further down. The inner widget is tried first, then the scrolled
  // window's direct child.
  auto* dialog = dynamic_cast<SettingsDialog*>(scroller->get_child()->get_first_child()
                                                   ? scroller->get_child()->get_first_child()
                                                   : scroller->get_child());
  if (!dialog) dialog = dynamic_cast<SettingsDialog*>(scroller->get_child());
  ASSERT_TRUE(dialog);
  dialog->maxTilesEntry().set_text("12");
  // Typed numbers are taken over only after a short pause, which passes here on the harness's
  // loop.
  harness->loop.advance(milliseconds(250));
  ASSERT_TRUE(until([&] { return harness->app().config().layout.tiles == 12; }));
  // Twelve is accepted and saved, yet it brings up the warning and leaves the plus button with
  // nowhere to go.
  EXPECT_TRUE(dialog->tilesWarning().get_visible());
  EXPECT_FALSE(dialog->plusButton().get_sensitive());
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  ASSERT_TRUE(testing::xdotool({"key", "Escape"}));
  ASSERT_TRUE(iterateUntil([&] { return !screen->dialogOpen(); }));
  EXPECT_FALSE(harness->app().focus().dialogOpen(AppDialog::settings));
}

// The colours offered in the first profile row's picker, and which of them is marked current.
struct ColourChoices {
  // In the order of the picker. The pointers last only until the profile rows are built anew, so
  // collect them again after each choice.
  std::vector<Gtk::Button*> buttons;
  // Indexes into buttons. Exactly one entry is expected: none would mean a colour missing from the
  // choices, two that both claim to be current.
  std::vector<std::size_t> marked;
};
// Takes the first menu button among the profile rows as the first profile's picker and lists the
// buttons in its popover. Without a picker or popover both lists stay empty, which the caller's
// size checks catch.
ColourChoices colourChoicesOfFirstProfile(SettingsDialog& dialog) {
  ColourChoices choices;
  // The search only hands out a widget that the lambda has accepted, so the static cast is valid;
  // null stays null.
  auto* picker = static_cast<Gtk::MenuButton*>(testing::findWidget(
      dialog.profileRows(), [](Gtk::Widget& w) { return dynamic_cast<Gtk::MenuButton*>(&w); }));
  if (!picker || !picker->get_popover()) return choices;
  testing::findWidget(*picker->get_popover(), [&](Gtk::Widget& w) {
    auto* button = dynamic_cast<Gtk::Button*>(&w);
    if (button && !dynamic_cast<Gtk::MenuButton*>(&w)) {
      // The index is noted before the button is added, so it is the place the button is about to
      // take: with two already listed, the third is noted as 2. The visitor returns false
      // throughout, which makes the search go through the whole popover.
      if (button->has_css_class("quill-current-color"))
        choices.marked.push_back(choices.buttons.size());
      choices.buttons.push_back(button);
    }
    return false;
  });
  return choices;
}

TEST_F(MainScreenTest, TheColourPickerMarksTheProfilesCurrentColour) {
  screen->openSettingsDialog();
  SettingsDialog* dialog = nullptr;
  // The dialog comes up on a later turn and inside other widgets, so it is searched for below the
  // top dialog until it is found and mapped.
  ASSERT_TRUE(until([&] {
    if (screen->dialog())
      dialog = static_cast<SettingsDialog*>(testing::findWidget(
          *screen->dialog(), [](Gtk::Widget& w) { return dynamic_cast<SettingsDialog*>(&w); }));
    return dialog && dialog->get_mapped();
  }));
  ColourChoices choices = colourChoicesOfFirstProfile(*dialog);
  ASSERT_GE(choices.buttons.size(), 2u);
  ASSERT_EQ(choices.marked.size(), 1u) << "one colour is the profile's";
  // Any colour but the current one will do: index 1 if the first is marked, otherwise 0. The check
  // for at least two buttons makes both indexes valid.
  const std::size_t other = choices.marked.front() == 0 ? 1 : 0;
  g_signal_emit_by_name(choices.buttons[other]->gobj(), "clicked");
  // The rows are built anew with the colour chosen; the mark moves with it.
  EXPECT_TRUE(until([&] {
    choices = colourChoicesOfFirstProfile(*dialog);
    return choices.marked == std::vector<std::size_t>{other};
  }));
}

// The settings dialog leaves the global keys working: Ctrl+H puts the help dialog over it, and
// Escape closes the dialog on top, first the help, then the settings.
TEST_F(MainScreenTest, CtrlHOpensHelpOverTheSettingsDialogWhichEscapeThenReturnsTo) {
  // Passes the window's real key presses to the harness's hub for as long as the test runs.
  KeyEventAdapter keys{window, harness->keyboard};
  // The key only raises a request for help. Opening the dialog is the screen's part, joined to the
  // request here.
  harness->onOpenHelp = [this] { screen->openHelpDialog(); };
  testing::LogCapture log;
  // The second Ctrl+H should change nothing on the screen, so the log is the only sign that it
  // arrived. The number of dialogs is read once two requests have been logged, or it might be read
  // too early.
  const auto helpRequests = [&] {
    return std::count(log.lines().begin(), log.lines().end(), "[Hotkeys] Action: open help");
  };
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  screen->openSettingsDialog();
  Gtk::Widget* settings = screen->dialog();
  ASSERT_TRUE(settings);
  ASSERT_TRUE(until([&] { return settings->get_mapped(); }));

  ASSERT_TRUE(testing::xdotool({"key", "ctrl+h"}));
  ASSERT_TRUE(until([&] { return harness->app().focus().dialogOpen(AppDialog::help); }));
  EXPECT_TRUE(harness->app().focus().dialogOpen(AppDialog::settings));
  EXPECT_NE(screen->dialog(), settings) << "the help dialog is on top";
  ASSERT_TRUE(testing::xdotool({"key", "ctrl+h"}));
  ASSERT_TRUE(until([&] { return helpRequests() == 2; }));
  EXPECT_EQ(screen->dialogCount(), 2u) << "a second Ctrl+H finds the help dialog open";

  ASSERT_TRUE(testing::xdotool({"key", "Escape"}));
  ASSERT_TRUE(until([&] { return !harness->app().focus().dialogOpen(AppDialog::help); }));
  // The same pointer as before: the settings dialog was kept under the help and not opened anew.
  EXPECT_EQ(screen->dialog(), settings);
  EXPECT_TRUE(harness->app().focus().dialogOpen(AppDialog::settings));
  ASSERT_TRUE(testing::xdotool({"key", "Escape"}));
  ASSERT_TRUE(until([&] { return !harness->app().focus().dialogOpen(AppDialog::settings); }))
      << "the keyboard went back to the settings dialog";
  EXPECT_FALSE(screen->dialogOpen());
}

// Embeds a page as the host embeds its web views: the focus given to the frame goes to the page.
class PageFrame : public Gtk::Box {
 public:
  explicit PageFrame(Gtk::Widget& page) : page_(page) { append(page); }

 protected:
  // The frame takes no focus for itself. It passes the request on and returns the page's answer,
  // so a refusal by the page shows as a refusal by the frame.
  bool grab_focus_vfunc() override { return page_.grab_focus(); }

 private:
  // Borrowed: the box holds the page as its child.
  Gtk::Widget& page_;
};

// Pages are stood in for by text views that keep what is typed into them, each in its frame;
// keys come from X.
class KeyboardFocusScreenTest : public MainScreenTest {
 protected:
  KeyboardFocusScreenTest() {
    // Registered under the name the base class used for its labels. The later factory is the one
    // in use, so embeddedViews stays at zero in this fixture.
    views.registerFactory("browser/webview_view",
                          [this](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            auto* page = Gtk::make_managed<Gtk::TextView>();
                            page->set_hexpand(true);
                            page->set_vexpand(true);
                            // The map only borrows the page, which belongs to the widgets around
                            // it, so an entry is good only as long as the tile's view exists.
                            pages[parameters.tileId] = page;
                            return Gtk::make_managed<PageFrame>(*page);
                          });
    // The harness asks for a page's focus by tile id, and the screen's hook finds the widget
    // behind that id.
    harness->onFocusPage = [this](const std::string& tileId) { screen->hooks().focusPage(tileId); };
  }
  // For tiles with a page only: a blank tile has no entry, and at throws. For the same reason
  // pageHasFocus must not be asked about a blank tile.
  Gtk::TextView& page(std::size_t index) {
    return *pages.at(harness->app().tileManager().tiles()[index]->tileId);
  }
  AddressEntry& field(std::size_t index) { return viewAt(index)->addressEntry(); }
  // The keyboard makes the tile active (as Ctrl+digit does), and the frame is drawn.
  void switchTo(std::size_t index) {
    harness->app().tileManager().switchToIndex(static_cast<std::int64_t>(index));
    // The count is read after the switch, which relies on the screen being rebuilt on a later turn
    // and not inside switchToIndex.
    ASSERT_TRUE(untilRebuiltSince(screen->rebuildCount()));
    harness->drawFrame();
  }
  // The focus may lie on the page or on something inside it, and both count as the page's.
  bool pageHasFocus(std::size_t index) {
    Gtk::Widget* focus = window.get_focus();
    return focus && (focus == &page(index) || focus->is_ancestor(page(index)));
  }
  // What every page ("-" for none) and field holds, in tile order.
  std::vector<std::string> texts() {
    std::vector<std::string> all;
    // Adds two entries for each tile, the page's text and then the field's, so tile i has its page
    // at 2i and its field at 2i + 1.
    for (std::size_t i = 0; i < harness->app().tileManager().count(); ++i) {
      const auto shown = pages.find(harness->app().tileManager().tiles()[i]->tileId);
      all.push_back(shown == pages.end() ? "-"
                                         : std::string(shown->second->get_buffer()->get_text()));
      all.push_back(field(i).get_text());
    }
    return all;
  }
  bool typed(const std::string& text) { return testing::xdotool({"type", "--delay", "20", text}); }

  std::map<std::string, Gtk::TextView*> pages;
  KeyEventAdapter keys{window, harness->keyboard};
};

TEST_F(KeyboardFocusScreenTest, KeysGoToTheActiveTilesPageOrBlankFieldAndNowhereElse) {
  ASSERT_TRUE(openTiles({"https://a/", "about:blank", "https://c/"}));
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  struct Step {
    std::size_t tile;
    const char* keys;
    std::vector<std::string> texts;  // page and field of tiles 0, 1, 2
  } steps[] = {
      {2, "x", {"", "https://a/", "-", "", "x", "https://c/"}},
      {0, "y", {"y", "https://a/", "-", "", "x", "https://c/"}},
      {1, "z", {"y", "https://a/", "-", "z", "x", "https://c/"}},
      // What was typed into the blank tile's field stays there for when the user comes back.
      {2, "w", {"y", "https://a/", "-", "z", "xw", "https://c/"}},
  };
  for (const Step& step : steps) {
    switchTo(step.tile);
    // Tile 1 is blank and has no page, so there the address field must get the focus.
    ASSERT_TRUE(until([&] {
      return step.tile == 1 ? field(1).fieldHasFocus() : pageHasFocus(step.tile);
    })) << "tile "
        << step.tile;
    ASSERT_TRUE(typed(step.keys));
    // Compares the texts of all the tiles, not just the one typed into, so a key that also reached
    // another page or field would show. The last step expects xw, as the page keeps the x from the
    // first.
    EXPECT_TRUE(until([&] { return texts() == step.texts; }))
        << "tile " << step.tile << ": " << ::testing::PrintToString(texts());
  }
}

// The tests of "the focus is in a page": the key adapter asks whether the keys are the page's,
// the screen whether the focus is the page's or held for it.
TEST_F(KeyboardFocusScreenTest, OnlyAPageOrWhatItHoldsIsWebContent) {
  ASSERT_TRUE(openTiles({"https://a/", "about:blank", "https://c/"}));
  // Anchored in the text view below, this label stands for a widget that lies within a page
  // without being the page.
  Gtk::Label insidePage;
  page(2).add_child_at_anchor(
      insidePage, page(2).get_buffer()->create_child_anchor(page(2).get_buffer()->end()));
  Gtk::Label elsewhere;
  const TileArea& area = screen->tileArea();
  struct Case {
    const char* what;
    const Gtk::Widget* widget;
    // The wider of the two: it also covers the frame that holds the focus until its page exists,
    // whereas inAPage needs the page or something inside it. So in the cases below inAPage is not
    // true without webContent.
    bool webContent;
    bool inAPage;
  } cases[] = {
      {"a page", &page(0), true, true},
      {"inside a page", &insidePage, true, true},
      {"the frame, holding the focus while its page is made", page(0).get_parent(), true, false},
      {"an address field", &field(0), false, false},
      {"the blank tile's field: it has no page", &field(1), false, false},
      {"elsewhere", &elsewhere, false, false},
      {"no widget", nullptr, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(area.isWebContent(c.widget), c.webContent) << c.what;
    EXPECT_EQ(area.isInAPage(c.widget), c.inAPage) << c.what;
  }
}

// Left to GTK, the focus would land on the top bar's first button.
TEST_F(KeyboardFocusScreenTest, ClosingTheSettingsGivesTheFocusBackToThePageOrFieldItCameFrom) {
  ASSERT_TRUE(openTiles({"https://a/", "https://b/"}));
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  // The first round opens the settings from the page, the second goes to the address field with F6
  // first.
  for (const bool fromField : {false, true}) {
    const char* from = fromField ? "from the field" : "from the page";
    switchTo(1);
    ASSERT_TRUE(until([&] { return pageHasFocus(1); })) << from;
    if (fromField) {
      ASSERT_TRUE(testing::xdotool({"key", "F6"}));
      ASSERT_TRUE(until([&] { return field(1).fieldHasFocus(); })) << from;
    }
    screen->openSettingsDialog();
    ASSERT_TRUE(until([&] { return screen->dialog() && screen->dialog()->get_mapped(); }));
    ASSERT_TRUE(testing::xdotool({"key", "Escape"}));
    ASSERT_TRUE(until([&] { return !screen->dialogOpen(); })) << from;
    harness->drawFrame();
    EXPECT_TRUE(until([&] { return fromField ? field(1).fieldHasFocus() : pageHasFocus(1); }))
        << from;
    // The focus could look right while the keys go elsewhere, so a letter is typed as well. In the
    // field the result is exactly k, not k added to the address, so the address must come back
    // selected.
    ASSERT_TRUE(typed("k"));
    EXPECT_TRUE(until([&] {
      return fromField ? field(1).get_text() == "k" : page(1).get_buffer()->get_text() == "k";
    })) << from
        << ": the keys go where the focus came from";
    ASSERT_TRUE(testing::xdotool({"key", "Escape"}));
  }
}

// What the user types after "Add profile" names the new profile.
TEST_F(MainScreenTest, AddProfileFocusesTheNewNameWithItsTextSelected) {
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  screen->openSettingsDialog();
  ASSERT_TRUE(until([&] { return screen->dialog() && screen->dialog()->get_mapped(); }));
  auto* dialog =
      static_cast<SettingsDialog*>(testing::findWidget(*screen->dialog(), [](Gtk::Widget& widget) {
        return dynamic_cast<SettingsDialog*>(&widget) != nullptr;
      }));
  ASSERT_TRUE(dialog);
  auto* add = testing::findWidget(*dialog, [](Gtk::Widget& widget) {
    auto* label = dynamic_cast<Gtk::Label*>(&widget);
    return label && label->get_text() == "Add profile";
  });
  ASSERT_TRUE(add);
  // The search finds the label's text, and the nearest button above the label is the one to press.
  auto* button = dynamic_cast<Gtk::Button*>(add->get_ancestor(GTK_TYPE_BUTTON));
  ASSERT_TRUE(button);
  const std::size_t before = dialog->model().profiles().size();
  button->activate();
  // The focus lies on the text widget inside an entry, so the entry is its parent. The placeholder
  // tells a profile's name from other entries, and the text must match the last profile, since a
  // new one is added at the end.
  ASSERT_TRUE(until([&] {
    auto* focus = dynamic_cast<Gtk::Text*>(window.get_focus());
    auto* entry = focus ? dynamic_cast<Gtk::Entry*>(focus->get_parent()) : nullptr;
    return entry && entry->get_placeholder_text() == "Profile name" &&
           std::string(entry->get_text()) == dialog->model().profiles().back().label;
  }));
  int start = 0, end = 0;
  auto* entry = dynamic_cast<Gtk::Entry*>(window.get_focus()->get_parent());
  EXPECT_TRUE(entry->get_selection_bounds(start, end));
  // Both sides count characters, as Glib::ustring's size does, so equality means that the whole
  // name is selected.
  EXPECT_EQ(end - start, static_cast<int>(entry->get_text().size()));
  ASSERT_TRUE(testing::xdotool({"type", "Work"}));
  // Typing replaces the selected name, so the label is exactly Work. The number of profiles must
  // have grown by one in all and not with each letter.
  EXPECT_TRUE(until([&] {
    return dialog->model().profiles().size() == before + 1 &&
           dialog->model().profiles().back().label == "Work";
  }));
}

// A real click of the pointer on the widget's middle, through the X server.
bool clickOn(Gtk::Window& window, Gtk::Widget& widget) {
  // The point is the middle of the widget in its window, moved by the surface transform because
  // the X window's surface also holds the shadow. With a left edge at 100, a width of 40 and a
  // transform of 20, the pointer goes to 100 + 20 + 20 = 140. A widget without a window or bounds
  // gives false, and nothing is clicked.
  GtkNative* native = gtk_widget_get_native(GTK_WIDGET(widget.gobj()));
  graphene_rect_t bounds;
  if (!native || !gtk_widget_compute_bounds(GTK_WIDGET(widget.gobj()), GTK_WIDGET(native), &bounds))
    return false;
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
  // xdotool reads the name as a regular expression. Escaping keeps signs in the title literal, and
  // the anchors at both ends keep out windows whose names merely contain it.
  gchar* escaped = g_regex_escape_string(window.get_title().c_str(), -1);
  const std::string name = std::string("^") + escaped + "$";
  g_free(escaped);
  // %1 is the first window the search found. The move and the click follow in the same run, so the
  // click comes after the pointer has arrived.
  return testing::xdotool(
      {"search", "--name", name, "mousemove", "--window", "%1",
       std::to_string(std::lround(bounds.origin.x + bounds.size.width / 2 + surfaceX)),
       std::to_string(std::lround(bounds.origin.y + bounds.size.height / 2 + surfaceY)), "click",
       "1"});
}

// Answering a tile's question keeps that tile the active one, wherever the focus was before.
TEST_F(KeyboardFocusScreenTest, AnsweringADownloadQuestionKeepsItsTileActive) {
  ASSERT_TRUE(openTiles({"https://a/", "https://b/", "https://c/", "https://d/"}));
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  const auto& tiles = harness->app().tileManager();
  // Tile 4's other profile, by the pointer.
  Gtk::Widget* other = nullptr;
  // Takes the last button that is not marked as selected, which with two profiles is the only one.
  for (Gtk::Widget* b = viewAt(3)->profileButtons().get_first_child(); b; b = b->get_next_sibling())
    if (!b->has_css_class("selected")) other = b;
  ASSERT_TRUE(other);
  ASSERT_TRUE(clickOn(window, *other));
  // One click both makes the tile active and changes its profile. Both are waited for, so that no
  // late effect of it can be taken for a result of the answer further down.
  ASSERT_TRUE(until([&] { return tiles.activeTileId() == tiles.tiles()[3]->tileId; }));
  ASSERT_TRUE(until([&] { return tiles.tiles()[3]->profileId == 2; }));
  harness->settle();
  harness->drawFrame();
  // As Ctrl+3 does.
  switchTo(2);
  ASSERT_TRUE(until([&] { return pageHasFocus(2); }));
  // Keeps the asking tile by id, so that the check at the end does not depend on an index.
  const std::string asking = tiles.tiles()[2]->tileId;
  harness->host.sendEvent("downloadEvent", Value::map({{"downloadId", "d1"},
                                                       {"state", "started"},
                                                       {"tileId", asking},
                                                       {"profileId", "1"},
                                                       {"url", "https://c/run.sh"},
                                                       {"suggestedName", "run.sh"},
                                                       {"userGesture", true},
                                                       {"pageUrl", "https://c/"}}));
  harness->settle();
  DownloadQuestionBar& question = viewAt(2)->downloadQuestion();
  ASSERT_TRUE(
      until([&] { return question.refuseButton() && question.refuseButton()->get_mapped(); }));
  // The question stands still a moment before it takes a press.
  for (int frame = 0; frame < 3; ++frame) {
    bool drawn = false;
    // Returning false makes the callback run once, so each round waits for one frame drawn after
    // it was added.
    window.add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
      drawn = true;
      return false;
    });
    ASSERT_TRUE(until([&] { return drawn; }));
  }
  // The gate's time passes on the harness's loop and only after the frames above, so the question
  // has been drawn before its settling time is over. An answer pressed earlier would not be taken.
  harness->loop.advance(DeliberateAnswerGate::kSettleTime);
  ASSERT_TRUE(clickOn(window, *question.refuseButton()));
  ASSERT_TRUE(until([&] { return !question.get_visible(); }));
  harness->settle();
  harness->drawFrame();
  // The check is that the active tile did not change, so whatever could still change it gets to
  // run first.
  ASSERT_TRUE(until([] { return !g_main_context_pending(nullptr); }));
  EXPECT_EQ(tiles.activeTileId(), asking) << "the tile that asked stays active";
  EXPECT_TRUE(pageHasFocus(2));
}

TEST_F(KeyboardFocusScreenTest, F6SelectsTheAddressEscapeAndLeavingRestoreIt) {
  ASSERT_TRUE(openTiles({"https://a/", "about:blank", "https://c/"}));
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  switchTo(0);
  ASSERT_TRUE(until([&] { return pageHasFocus(0); }));
  for (const char* key : {"F6", "alt+d"}) {
    ASSERT_TRUE(testing::xdotool({"key", key}));
    ASSERT_TRUE(until([&] { return field(0).fieldHasFocus(); })) << key;
    int start = 0, end = 0;
    EXPECT_TRUE(field(0).get_selection_bounds(start, end)) << key;
    // The first tile's address is 10 characters long, so a selection of 10 is all of it.
    EXPECT_EQ(end - start, 10) << key << ": the whole address is selected";
    ASSERT_TRUE(typed("new"));
    ASSERT_TRUE(until([&] { return field(0).get_text() == "new"; })) << key;
    // Escape must put the address back and return the focus to the page, which also leaves the
    // state in which the second key starts.
    ASSERT_TRUE(testing::xdotool({"key", "Escape"}));
    ASSERT_TRUE(until([&] { return pageHasFocus(0); })) << key;
    EXPECT_EQ(field(0).get_text(), "https://a/") << key;
  }
  EXPECT_EQ(page(0).get_buffer()->get_text(), "") << "neither key reached the page";

  // Typed over, then the focus goes elsewhere (a click in another tile's page does this).
  ASSERT_TRUE(testing::xdotool({"key", "F6"}));
  ASSERT_TRUE(until([&] { return field(0).fieldHasFocus(); }));
  ASSERT_TRUE(typed("half"));
  ASSERT_TRUE(until([&] { return field(0).get_text() == "half"; }));
  // Moves the focus without switching tiles first. That alone must restore the half-typed address
  // and make the third tile active.
  page(2).grab_focus();
  EXPECT_TRUE(until([&] { return field(0).get_text() == "https://a/"; }));
  EXPECT_EQ(harness->app().tileManager().activeTileId(),
            harness->app().tileManager().tiles()[2]->tileId)
      << "the tile that took the focus is the active one";
}

TEST_F(MainScreenTest, ClearingHistoryAndResettingDataAskInsideTheSettingsDialogFirst) {
  harness->app().history().recordVisit("https://kept.example/", 1);
  const std::vector<std::string> tiles{"https://a/", "https://b/"};
  ASSERT_TRUE(openTiles(tiles));
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  screen->openSettingsDialog();
  SettingsDialog* dialog = nullptr;
  ASSERT_TRUE(until([&] {
    if (screen->dialog())
      dialog = static_cast<SettingsDialog*>(testing::findWidget(
          *screen->dialog(), [](Gtk::Widget& w) { return dynamic_cast<SettingsDialog*>(&w); }));
    return dialog && dialog->get_mapped();
  }));
  const auto click = [](Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); };
  // Covers the three ways of doing harm before an answer: closing tiles, dropping the one history
  // entry and sending the host any call at all.
  const auto nothingLost = [&] {
    return harness->tileUrls() == tiles && harness->app().history().entries().size() == 1 &&
           harness->host.calls().empty();
  };
  // Opening the tiles made calls of its own. Unless they are dropped, nothingLost would be false
  // from the start.
  harness->host.clearCalls();

  struct Case {
    // A reference to the dialog's live button, so the dialog has to stay open through all the
    // cases.
    Gtk::Button& ask;
    // Words that the question must contain, so the user reads what would be lost.
    std::vector<std::string> named;
    bool byEscape;
  } cases[] = {
      {dialog->resetDataButton(),
       {"Personal", "cookies, logins and site data", "open tiles"},
       true},
      {dialog->resetDataButton(), {"Personal"}, false},
      {dialog->clearHistoryButton(), {"history"}, true},
  };
  for (const Case& c : cases) {
    click(c.ask);
    ASSERT_TRUE(until([&] { return dialog->confirmation().get_mapped(); }));
    for (const std::string& lost : c.named)
      EXPECT_NE(std::string(dialog->confirmationText().get_text()).find(lost), std::string::npos)
          << lost;
    EXPECT_FALSE(c.ask.get_sensitive());
    // A second on the harness's loop lets a delayed action show itself before nothing is said to
    // have happened.
    harness->loop.advance(milliseconds(1000));
    EXPECT_TRUE(nothingLost()) << "nothing happens before the answer";
    // Escape and the cancel button must both refuse, so the reset question is answered once in
    // each way.
    if (c.byEscape) {
      ASSERT_TRUE(testing::xdotool({"key", "Escape"}));
    } else {
      click(dialog->cancelButton());
    }
    ASSERT_TRUE(until([&] { return !dialog->confirmation().get_visible(); }));
    harness->loop.advance(milliseconds(1000));
    EXPECT_TRUE(nothingLost());
    EXPECT_TRUE(screen->dialogOpen()) << "Escape answered the question, the dialog stays";
    EXPECT_TRUE(c.ask.get_sensitive());
  }

  // The consenting answers come last, the milder one first: clearing the history must leave the
  // tiles open, which could no longer be seen after the reset has closed them.
  click(dialog->clearHistoryButton());
  click(dialog->confirmButton());
  EXPECT_TRUE(until([&] { return harness->app().history().entries().empty(); }));
  EXPECT_EQ(harness->tileUrls(), tiles);
  click(dialog->resetDataButton());
  click(dialog->confirmButton());
  EXPECT_TRUE(until([&] { return harness->tileUrls() == std::vector<std::string>{"about:blank"}; }))
      << "the tiles are closed and a blank one opened";
}

// An application information whose links are all empty.
class EmptyLinksTest : public MainScreenTest {
 protected:
  EmptyLinksTest() : MainScreenTest(appInfo()) {}
  // Static, because it provides the base class's argument before this class's own part exists.
  static AppInfoConfig appInfo() {
    AppInfoConfig info;
    info.version = "1.0.0";
    info.api.latestVersionUrl = "https://updates.example.invalid/latest";
    // Blanks and not an empty string: such a link must count as no link too.
    info.links.home = "  ";
    return info;
  }
};

TEST_F(EmptyLinksTest, ShowNoButtonsThatWouldDoNothing) {
  // A newer version is announced, so a missing update button must be due to the missing link and
  // not to a missing update.
  harness->versions.nextReply = "2.0.0";
  harness->loop.advance(UpdateCheck::kInterval);
  ASSERT_TRUE(until([&] { return harness->app().updateCheck().updateAvailable(); }));
  ASSERT_TRUE(untilRebuiltSince(screen->rebuildCount()));
  ASSERT_TRUE(screen->tileArea().welcomeShown());
  screen->openHelpDialog();
  ASSERT_TRUE(until([&] { return screen->dialog() && screen->dialog()->get_mapped(); }));
  const char* hidden[] = {"Documentation", "Contact Us", "New version available",
                          "1.0.0 · Quill Browser", "Report a problem"};
  // The welcome screen and the help dialog are both searched. The same texts must be absent as
  // buttons, while the version may and must still be there as a label.
  for (Gtk::Widget* root : {static_cast<Gtk::Widget*>(&screen->tileArea()), screen->dialog()}) {
    for (const char* text : hidden) EXPECT_FALSE(findShownButton(*root, text)) << text;
    EXPECT_TRUE(testing::findLabel(*root, "1.0.0 · Quill Browser")) << "the version is still told";
  }
  EXPECT_FALSE(screen->updateButton().get_visible()) << "no download link to go to";
  screen->closeDialog();

  ASSERT_TRUE(openTiles({"about:blank"}));
  for (const char* text : hidden) EXPECT_FALSE(findShownButton(*viewAt(0), text)) << text;
  screen->openSettingsDialog();
  ASSERT_TRUE(until([&] { return screen->dialog() && screen->dialog()->get_mapped(); }));
  EXPECT_FALSE(findShownButton(*screen->dialog(), "Documentation"));
  // This button needs no link. Finding it shows that the search does see the buttons of this
  // dialog, so the missing one is truly missing.
  EXPECT_TRUE(findShownButton(*screen->dialog(), "Open settings.json"));
}

// Version 1.0.0 with a download link; the daily update check is answered by the test.
class UpdateNoticeTest : public MainScreenTest {
 protected:
  static constexpr const char* kDownload = "https://download.example.invalid/quill";
  static constexpr const char* kNotice = "New version available";

  UpdateNoticeTest() : MainScreenTest(appInfo()) {}
  static AppInfoConfig appInfo() {
    AppInfoConfig info;
    info.version = "1.0.0";
    info.links.download = kDownload;
    info.api.latestVersionUrl = "https://updates.example.invalid/latest";
    return info;
  }
  // A day passes and the next check hears of this version.
  void nextDayTheLatestVersionIs(const std::string& version) {
    // The reply must be set before time moves on, because the check asks for it while the loop
    // advances.
    harness->versions.nextReply = version;
    harness->loop.advance(UpdateCheck::kInterval);
  }
};

TEST_F(UpdateNoticeTest, TheBlankPageOffersTheNewVersionWhileOneIsAnnounced) {
  ASSERT_TRUE(openTiles({"about:blank"}));
  TileView* view = viewAt(0);
  ASSERT_EQ(view->visibleContent(), "blank");
  EXPECT_FALSE(findShownButton(*view, kNotice));

  nextDayTheLatestVersionIs("1.1.0");
  Gtk::Button* notice = nullptr;
  // The assignment inside the condition keeps the button that was found for the click below.
  ASSERT_TRUE(until([&] { return (notice = findShownButton(*view, kNotice)) != nullptr; }));
  g_signal_emit_by_name(notice->gobj(), "clicked");
  // Compared as a whole list, so a click that opened the link twice would fail as well.
  EXPECT_EQ(harness->openedLinks, std::vector<std::string>{kDownload});

  // The version in use is announced as the latest, so nothing is newer and the notice has to go.
  nextDayTheLatestVersionIs("1.0.0");
  EXPECT_TRUE(until([&] { return !findShownButton(*view, kNotice); }))
      << "gone once no newer version is announced";
}

// With no tile open, the welcome screen; over it, the help dialog: both show the help content.
TEST_F(UpdateNoticeTest, TheHelpContentFollowsTheUpdateCheckOnTheWelcomeScreenAndInTheDialog) {
  ASSERT_TRUE(screen->tileArea().welcomeShown());
  screen->openHelpDialog();
  ASSERT_TRUE(until([&] { return screen->dialog() && screen->dialog()->get_mapped(); }));
  struct Place {
    const char* name;
    // Taken once for the whole test. The dialog's pointer holds because the dialog is not closed
    // before the end.
    Gtk::Widget* root;
  } places[] = {{"welcome screen", &screen->tileArea()}, {"help dialog", screen->dialog()}};
  for (const Place& place : places)
    EXPECT_FALSE(findShownButton(*place.root, kNotice)) << place.name;

  nextDayTheLatestVersionIs("2.0.0");
  for (const Place& place : places) {
    Gtk::Button* notice = nullptr;
    ASSERT_TRUE(until([&] { return (notice = findShownButton(*place.root, kNotice)) != nullptr; }))
        << place.name;
    // Emptied for each place, so the single link found afterwards belongs to this click.
    harness->openedLinks.clear();
    g_signal_emit_by_name(notice->gobj(), "clicked");
    EXPECT_EQ(harness->openedLinks, std::vector<std::string>{kDownload}) << place.name;
  }

  nextDayTheLatestVersionIs("1.0.0");
  for (const Place& place : places) {
    EXPECT_TRUE(until([&] { return !findShownButton(*place.root, kNotice); })) << place.name;
  }
}

// Where a point of the tile area lies in the X window (whose surface holds the shadow too).
std::pair<int, int> windowPointOf(TileArea& area, double x, double y) {
  // Goes from the area's coordinates to the window's and then adds the surface transform. Rounding
  // comes last, so the fractions of the two steps are added before anything is cut off. A point
  // that cannot be translated gives -1, -1.
  GtkNative* native = gtk_widget_get_native(GTK_WIDGET(area.gobj()));
  const graphene_point_t point{static_cast<float>(x), static_cast<float>(y)};
  graphene_point_t inWindow;
  if (!gtk_widget_compute_point(GTK_WIDGET(area.gobj()), GTK_WIDGET(native), &point, &inWindow))
    return {-1, -1};
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
  return {static_cast<int>(std::lround(inWindow.x + surfaceX)),
          static_cast<int>(std::lround(inWindow.y + surfaceY))};
}

// The pointer to a point of the tile area, then the given xdotool commands.
bool pointerTo(TileArea& area, double x, double y, std::vector<std::string> then = {}) {
  const auto [windowX, windowY] = windowPointOf(area, x, y);
  // The screen names the window after the active page: find it by what it is called now.
  auto* window = dynamic_cast<Gtk::Window*>(area.get_root());
  std::string name = window ? std::string(window->get_title()) : std::string();
  gchar* escaped = g_regex_escape_string(name.c_str(), -1);
  name = std::string("^") + escaped + "$";
  g_free(escaped);
  std::vector<std::string> arguments{"search",
                                     "--name",
                                     name,
                                     "mousemove",
                                     "--window",
                                     "%1",
                                     std::to_string(windowX),
                                     std::to_string(windowY)};
  // The further commands join the same xdotool run, so they follow the move and can still use %1
  // for the window that was found.
  arguments.insert(arguments.end(), then.begin(), then.end());
  return testing::xdotool(arguments);
}

// Presses on the first point, moves to the second and releases there.
bool drag(TileArea& area, double fromX, double fromY, double toX, double toY) {
  // The target is translated before the button goes down. Press, move and release share one
  // xdotool run, and the pointer jumps to the target in a single step.
  const auto [windowX, windowY] = windowPointOf(area, toX, toY);
  return pointerTo(area, fromX, fromY,
                   {"mousedown", "1", "mousemove", "--window", "%1", std::to_string(windowX),
                    std::to_string(windowY), "mouseup", "1"});
}

// Allows only for the rounding of floating-point sums, a millionth of a pixel, so a place that is
// off by a real fraction fails.
bool near(double actual, double expected) {
  return std::fabs(actual - expected) < 1e-6;
}

// An empty name means that the widget sets no cursor of its own, as the area does while the
// pointer is over a tile.
std::string cursorNameOf(Gtk::Widget& widget) {
  const auto cursor = widget.get_cursor();
  return cursor ? std::string(cursor->get_name()) : std::string();
}

// Where a tile's frame has been allocated in the tile area.
Rect placeOf(TileArea& area, const std::string& tileId) {
  // The tile's frame is the parent of its view. Without a view or bounds the result is an empty
  // Rect, which does not match the places the callers wait for. The four values are left, top,
  // right and bottom, so the size is added to the origin for the last two.
  TileView* view = area.tileView(tileId);
  graphene_rect_t bounds;
  if (!view || !gtk_widget_compute_bounds(view->get_parent()->gobj(), area.gobj(), &bounds))
    return {};
  return {bounds.origin.x, bounds.origin.y, bounds.origin.x + bounds.size.width,
          bounds.origin.y + bounds.size.height};
}

// The gap between two tiles, dragged with the real pointer: a resize cursor shows over it, both
// tiles follow the pointer, the move stops at the smallest tile size, and the session keeps it.
TEST_F(MainScreenTest, DraggingTheGapBetweenTilesMovesTheBoundaryBetweenThem) {
  ASSERT_TRUE(openTiles({"https://a/", "https://b/"}));
  TileArea& area = screen->tileArea();
  ASSERT_TRUE(until([&] { return area.boundaries().size() == 1; }));
  // A copy, since the area's own list changes when the boundary moves.
  const Boundary boundary = area.boundaries()[0];
  ASSERT_TRUE(boundary.vertical);
  const std::string first = harness->tileIds()[0];
  const std::string second = harness->tileIds()[1];
  const Rect before = *area.targetOf(first);
  const double gapX = (boundary.gap.left + boundary.gap.right) / 2;
  const double middleY = (boundary.gap.top + boundary.gap.bottom) / 2;

  ASSERT_TRUE(pointerTo(area, gapX, middleY));
  EXPECT_TRUE(until([&] { return cursorNameOf(area) == "col-resize"; }));
  ASSERT_TRUE(drag(area, gapX, middleY, gapX + 150, middleY));
  ASSERT_TRUE(until([&] { return near(area.targetOf(first)->right, before.right + 150); }));
  // The gap between the tiles is 12 wide: with the first tile's right edge moved by 150, the
  // second must begin 162 past the old edge. The first tile's left edge stays where it was.
  EXPECT_NEAR(area.targetOf(second)->left, before.right + 150 + 12, 1e-6);
  EXPECT_EQ(area.targetOf(first)->left, before.left);
  // targetOf gives the layout's exact place and placeOf what was allocated in whole pixels, so the
  // exact value is rounded before the two are compared.
  EXPECT_TRUE(until([&] {
    return near(placeOf(area, first).right, std::lround(before.right + 150)) &&
           near(placeOf(area, second).left, std::lround(before.right + 162));
  })) << "the frames are where the layout puts them";

  // The gap now lies 150 further right, so the second drag starts there. It pulls to the area's
  // left edge, far past what is allowed, and the tile must stop at the smallest width.
  ASSERT_TRUE(drag(area, gapX + 150, middleY, 0, middleY));
  EXPECT_TRUE(until([&] {
    return near(area.targetOf(first)->width(), TileArea::kSmallestTileWidth);
  })) << "no tile below the smallest size";
  ASSERT_TRUE(pointerTo(area, area.get_width() - 100, middleY));
  EXPECT_TRUE(until([&] { return cursorNameOf(area).empty(); })) << "over a tile";

  // The session is saved after a delay. The time passes first, then settle finishes the work, and
  // only then is the file read.
  harness->loop.advance(milliseconds(400));
  harness->settle();
  const Json saved = parseJsonText(testing::readTextFile(sessionPath()));
  // The shares are kept under the name of the layout in which the boundary was moved.
  EXPECT_TRUE(saved["workspaces"][0]["tileShares"].contains("grid"));
}

// Alt+Shift with a letter grows the active tile by 5 % of the area and Alt+Shift+0 evens the
// sizes, also from inside a page, which types none of it.
TEST_F(KeyboardFocusScreenTest, AltShiftLettersGrowTheActiveTileFromInsideItsPage) {
  ASSERT_TRUE(openTiles({"https://a/", "https://b/", "https://c/", "https://d/"}));
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  switchTo(3);
  ASSERT_TRUE(until([&] { return pageHasFocus(3); }));
  TileArea& area = screen->tileArea();
  const std::string last = harness->tileIds()[3];
  const Rect before = *area.targetOf(last);
  // Five per cent of the width between the margins: an area of 1024 with margins of 12 leaves
  // 1000, so one step is 50.
  const double step = 0.05 * (area.get_width() - 2 * TileArea::kMargin);
  ASSERT_TRUE(testing::xdotool({"key", "alt+shift+h"}));
  // The fourth tile lies at the right edge of the grid, so it can only widen by moving its left
  // edge one step to the left.
  EXPECT_TRUE(until([&] { return near(area.targetOf(last)->left, before.left - step); }));
  ASSERT_TRUE(testing::xdotool({"key", "alt+shift+0"}));
  EXPECT_TRUE(until([&] { return near(area.targetOf(last)->left, before.left); }));
  // Each tile has two entries, page and field, so the fourth tile's page is at 2 × 3 = 6.
  EXPECT_EQ(texts()[6], "") << "the page got none of the keys";
  EXPECT_TRUE(pageHasFocus(3));
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

TEST_F(MainScreenTest, AFailedSaveIsToldAboveTheTilesUntilASaveWorksAgain) {
  ASSERT_TRUE(openTiles({"https://a/"}));
  // Lets the saves caused by opening the tile finish while writing still works, so the notice can
  // only come from the failure set below.
  harness->loop.advance(milliseconds(500));
  SaveNoticeBar& notice = screen->saveNotice();
  EXPECT_FALSE(notice.get_visible());
  testing::LogCapture log;
  // Makes the harness's writes fail as on a full disk until it is set back to 0. The notice's
  // words and the log line below both depend on this error.
  harness->failWritesWith = ENOSPC;
  harness->app().history().recordVisit("https://visited.example/", 1);
  harness->loop.advance(milliseconds(500));
  ASSERT_TRUE(until([&] { return notice.get_mapped(); }));
  EXPECT_EQ(std::string(notice.message().get_text()),
            "Quill Browser could not save the browsing history: the disk is full. Quill Browser "
            "will try again.");
  // The log line must begin with the first text, which is what rfind at position 0 tests, and
  // contain the system's own words for the error. The notice puts the same error in plainer words.
  EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const std::string& line) {
    return line.rfind("Saving the history failed: ", 0) == 0 &&
           line.find("No space left on device") != std::string::npos;
  }));
  // Above the tiles, across the window, and still there with the bars hidden.
  EXPECT_LT(notice.get_allocated_height(), screen->tileArea().get_allocated_height());
  harness->app().uiVisibility().hideBars();
  ASSERT_TRUE(until([&] { return !screen->topBar().get_mapped(); }));
  EXPECT_TRUE(notice.get_mapped());

  // Closed: it stays away while the same save fails, and comes back for a new failure.
  notice.closeButton().activate();
  ASSERT_TRUE(until([&] { return !notice.get_visible(); }));
  // A second kind of data now fails to be saved. That is a new failure, so the closed notice
  // returns, and it names both kinds because the history is still unsaved.
  harness->app().sitePermissions().change(1, "https://a", "notifications",
                                          PermissionDecision::allow);
  ASSERT_TRUE(until([&] { return notice.get_mapped(); }));
  EXPECT_NE(std::string(notice.message().get_text())
                .find("the browsing history and the site permissions"),
            std::string::npos);

  // Writing works again before the retry interval passes, so the next retry succeeds and the
  // notice goes without any action by the user.
  harness->failWritesWith = 0;
  harness->loop.advance(SaveTracker::kRetryInterval);
  EXPECT_TRUE(until([&] { return !notice.get_visible(); }));
}

// With the bars hidden, the keys for the address field show the active tile's bar for as long
// as its field has the focus.
TEST_F(KeyboardFocusScreenTest, HiddenBarsShowTheActiveTilesBarWhileItsFieldHasTheFocus) {
  ASSERT_TRUE(openTiles({"https://a/", "https://b/"}));
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  harness->app().uiVisibility().hideBars();
  switchTo(1);
  // A field in a hidden bar is not mapped. Waiting for that and for the page's focus gives F6 a
  // known state to start from.
  ASSERT_TRUE(until([&] { return pageHasFocus(1) && !field(1).get_mapped(); }));
  ASSERT_TRUE(testing::xdotool({"key", "F6"}));
  EXPECT_TRUE(until([&] { return field(1).fieldHasFocus() && field(1).get_mapped(); }))
      << "the field is shown with the focus";
  EXPECT_FALSE(field(0).get_mapped()) << "the other tile's bar stays hidden";
  ASSERT_TRUE(typed("q"));
  EXPECT_TRUE(until([&] { return field(1).get_text() == "q"; }));
  ASSERT_TRUE(testing::xdotool({"key", "Escape"}));
  EXPECT_TRUE(until([&] { return pageHasFocus(1) && !field(1).get_mapped(); }))
      << "the bar hides again when the field has the focus no longer";
}

// Pages are stood in for by a button each: like a page at its last link, Tab moves on from it.
class TabCycleScreenTest : public MainScreenTest {
 protected:
  TabCycleScreenTest() {
    // Replaces the base class's labels with buttons. A text view would take Tab as a character,
    // and a label takes no focus here, while a button gets the focus and lets Tab move it on.
    views.registerFactory("browser/webview_view",
                          [this](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            auto* page = Gtk::make_managed<Gtk::Button>("page");
                            pages[parameters.tileId] = page;
                            return page;
                          });
  }
  Gtk::Button& page(std::size_t index) {
    return *pages.at(harness->app().tileManager().tiles()[index]->tileId);
  }
  // True for the widget and for anything inside it. A focused page therefore also counts as being
  // in its tile, so a check for the bar has to rule out the page as well.
  bool focusIn(Gtk::Widget& widget) {
    Gtk::Widget* focus = window.get_focus();
    return focus && (focus == &widget || focus->is_ancestor(widget));
  }

  std::map<std::string, Gtk::Button*> pages;
};

TEST_F(TabCycleScreenTest, TabAndShiftTabGoRoundTheTileAndNeverOnToTheNextTile) {
  ASSERT_TRUE(openTiles({"https://a/", "https://b/"}));
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  page(0).grab_focus();
  ASSERT_TRUE(until([&] { return focusIn(page(0)); }));
  ASSERT_TRUE(testing::xdotool({"key", "Tab"}));
  EXPECT_TRUE(until([&] { return focusIn(*viewAt(0)) && !focusIn(page(0)); }))
      << "past the end of the page: the tile's own bar";
  EXPECT_FALSE(focusIn(*viewAt(1)));
  // The focus is on the first stop after the page, so one step back must land on the page again.
  ASSERT_TRUE(testing::xdotool({"key", "shift+Tab"}));
  EXPECT_TRUE(until([&] { return focusIn(page(0)); })) << "back past the start of its bar";
  // Going back from the page must wrap round to the end of the same tile's bar, as a step out of
  // the tile would leave the first view.
  ASSERT_TRUE(testing::xdotool({"key", "shift+Tab"}));
  EXPECT_TRUE(until([&] { return focusIn(*viewAt(0)) && !focusIn(page(0)); }))
      << "back from the page: the bar's last control";
}

}  // namespace
}  // namespace quill
