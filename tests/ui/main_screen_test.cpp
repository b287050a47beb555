#include <gtkmm.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app_harness.h"
#include "main_loop_wait.h"
#include "temp_home.h"
#include "ui/app/main_screen.h"
#include "ui/modals/settings_dialog.h"
#include "ui/theme/app_theme.h"
#include "views/platform_view_registry.h"
#include "xdotool.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::iterateUntil;

// The real screens over the coordinator on virtual time; the host's web views are stood in
// for by labels.
class MainScreenTest : public testing::TempHomeTest {
 protected:
  MainScreenTest() {
    AppConfig config;
    config.layout.tiles = 4;
    config.search.url = "https://search.example.invalid/?q=%s";
    harness = std::make_unique<testing::AppHarness>(config);
    views.registerFactory("browser/webview_view", [this](const Bytes& parameters) -> Gtk::Widget* {
      ++embeddedViews;
      const Value decoded = MessageCodec::decode(parameters);
      return Gtk::make_managed<Gtk::Label>("web:" + decoded.stringOr("tileId") + ":" + decoded.stringOr("profileId"));
    });
    harness->start();
    screen = std::make_unique<MainScreen>(harness->app(), views);
    window.set_title("quill-ui-test");
    window.set_default_size(1200, 800);
    window.set_child(*screen);
    window.present();
    pump();
  }
  ~MainScreenTest() override {
    window.unset_child();
    screen.reset();
    window.destroy();
  }

  // Lets the app and GTK both catch up.
  void pump() {
    harness->settle();
    iterateUntil([] { return false; }, milliseconds(60));
    harness->drawFrame();
    harness->settle();
  }
  void openTiles(const std::vector<std::string>& urls) {
    for (auto it = urls.rbegin(); it != urls.rend(); ++it) harness->run(harness->app().browserController().openTile(*it));
    pump();
  }
  TileView* viewAt(std::size_t index) {
    return screen->tileArea().tileView(harness->app().tileManager().tiles()[index]->tileId);
  }

  std::unique_ptr<testing::AppHarness> harness;
  PlatformViewRegistry views;
  int embeddedViews = 0;
  Gtk::Window window;
  std::unique_ptr<MainScreen> screen;
};

TEST_F(MainScreenTest, WelcomeUntilTilesThenTilesAtTheLayoutsRectangles) {
  EXPECT_TRUE(screen->tileArea().welcomeShown());
  EXPECT_FALSE(screen->changeLayoutButton().get_sensitive());
  openTiles({"https://a/", "https://b/", "https://c/"});
  EXPECT_FALSE(screen->tileArea().welcomeShown());
  EXPECT_TRUE(screen->changeLayoutButton().get_sensitive());
  ASSERT_TRUE(iterateUntil([&] { return screen->tileArea().get_width() > 0 && viewAt(2); }));
  const double width = std::max(0, screen->tileArea().get_width() - 24);
  const double height = std::max(0, screen->tileArea().get_height() - 24);
  const auto rects = harness->app().layoutManager().calculateRects(3, width, height);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto target = screen->tileArea().targetOf(harness->app().tileManager().tiles()[i]->tileId);
    ASSERT_TRUE(target);
    EXPECT_DOUBLE_EQ(target->left, rects[i].left + 12);
    EXPECT_DOUBLE_EQ(target->bottom, rects[i].bottom + 12);
  }
  EXPECT_EQ(viewAt(0)->visibleContent(), "web");
  EXPECT_EQ(embeddedViews, 3);

  for (int i = 0; i < 3; ++i) harness->run(harness->app().browserController().closeTile());
  pump();
  EXPECT_TRUE(screen->tileArea().welcomeShown());
}

// Each write of the dark-theme setting reloads the toolkit's whole theme: tile changes must not.
TEST_F(MainScreenTest, RebuildsLeaveTheToolkitThemeAlone) {
  int themeWrites = 0;
  auto connection = Gtk::Settings::get_default()
                        ->property_gtk_application_prefer_dark_theme()
                        .signal_changed()
                        .connect([&] { ++themeWrites; });
  openTiles({"https://a/", "https://b/"});
  harness->app().layoutManager().cycleLayout();
  pump();
  connection.disconnect();
  EXPECT_EQ(themeWrites, 0);
}

TEST(ProfileStyles, SheetParsesForAnyProfileIdsAndColours) {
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
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(profileStyleClass(profiles, -7), "quill-profile--7");
  EXPECT_EQ(profileStyleClass(profiles, 5), "quill-profile-unknown");
}

TEST_F(MainScreenTest, TheActiveTileCarriesItsProfileFrame) {
  openTiles({"about:blank", "https://b/"});
  const std::string profileClass = profileStyleClass(harness->app().config().profiles, 1);
  EXPECT_TRUE(viewAt(0)->has_css_class("current"));
  EXPECT_TRUE(viewAt(0)->has_css_class(profileClass));
  EXPECT_FALSE(viewAt(1)->has_css_class("current"));
  harness->app().tileManager().switchToIndex(1);
  pump();
  EXPECT_FALSE(viewAt(0)->has_css_class("current"));
  EXPECT_TRUE(viewAt(1)->has_css_class("current"));
}

TEST_F(MainScreenTest, HiddenBarsShowTheShowBarsButtonWhichBringsThemBack) {
  EXPECT_TRUE(screen->topBar().get_visible());
  EXPECT_FALSE(screen->showBarsButton().get_visible());
  harness->app().uiVisibility().hideBars();
  pump();
  EXPECT_FALSE(screen->topBar().get_visible());
  EXPECT_TRUE(screen->showBarsButton().get_visible());
  g_signal_emit_by_name(screen->showBarsButton().gobj(), "clicked");
  pump();
  EXPECT_TRUE(screen->topBar().get_visible());
  EXPECT_TRUE(harness->app().uiVisibility().tileBarsVisible());
}

TEST_F(MainScreenTest, ContentFollowsFailuresBlankPagesAndProfiles) {
  openTiles({"about:blank", "https://b/"});
  TileView* blank = viewAt(0);
  TileView* page = viewAt(1);
  EXPECT_EQ(blank->visibleContent(), "blank");
  EXPECT_EQ(page->visibleContent(), "web");
  const std::string blankId = blank->tileId();
  harness->host.sendEvent("navigationError", Value::map({{"tileId", blankId}, {"failingUrl", "https://x/"},
                                                         {"domain", "NSURLErrorDomain"}, {"code", -1004},
                                                         {"message", "refused"}}));
  pump();
  EXPECT_EQ(blank->visibleContent(), "error") << "a failure wins over a blank URL";
  const int before = embeddedViews;
  harness->run(harness->app().browserController().switchProfile(page->tileId(), 2, "https://b/"));
  pump();
  EXPECT_EQ(embeddedViews, before + 1) << "a new profile means a new native view";
  harness->host.sendNavigationEvent(page->tileId(), "https://b/next", "commit");
  pump();
  EXPECT_EQ(embeddedViews, before + 1) << "navigation keeps it";
}

TEST_F(MainScreenTest, HostileErrorTextIsShownAsTextAndDoesNotStallTheWindow) {
  openTiles({"https://a/"});
  const std::string hostile = "<script>alert('x')</script> \"quoted\" <b>" + std::string(1 << 20, 'm');
  harness->host.sendEvent("navigationError", Value::map({{"tileId", viewAt(0)->tileId()}, {"failingUrl", hostile},
                                                         {"domain", "NSURLErrorDomain"}, {"code", -1004},
                                                         {"message", hostile}}));
  const gint64 start = g_get_monotonic_time();
  pump();
  ASSERT_EQ(viewAt(0)->visibleContent(), "error");
  // The window keeps drawing frames: a stall would hold the loop for seconds.
  int frames = 0;
  const guint tick = screen->add_tick_callback([&frames](const Glib::RefPtr<Gdk::FrameClock>&) {
    ++frames;
    return true;
  });
  EXPECT_TRUE(iterateUntil([&] { return frames >= 3; }, std::chrono::seconds(5)));
  screen->remove_tick_callback(tick);
  EXPECT_LT(g_get_monotonic_time() - start, 5 * G_USEC_PER_SEC);
}

TEST_F(MainScreenTest, BarRegimesAndTheContextualButton) {
  // Split layout: the large tile has a wide bar, the strip on the right a narrow one.
  harness->app().layoutManager().setLayout("split-horizontal");
  openTiles({"https://a/", "https://b/"});
  TileView* view = viewAt(0);
  TileView* narrow = viewAt(1);
  ASSERT_TRUE(iterateUntil([&] { return !narrow->contextualButton().get_visible(); }));
  EXPECT_FALSE(narrow->profileButtons().get_visible());
  EXPECT_TRUE(view->profileButtons().get_visible());
  EXPECT_TRUE(view->contextualButton().get_visible());
  gtk_root_set_focus(GTK_ROOT(window.gobj()), nullptr);
  pump();
  harness->host.sendNavigationEvent(view->tileId(), "https://a/", "provisional");
  pump();
  EXPECT_EQ(std::string(view->contextualButton().get_tooltip_text()), "Stop");
  harness->host.sendNavigationEvent(view->tileId(), "https://a/", "finish");
  pump();
  EXPECT_EQ(std::string(view->contextualButton().get_tooltip_text()), "Refresh (Ctrl+R)");
  view->addressEntry().grab_focus();
  pump();
  EXPECT_EQ(std::string(view->contextualButton().get_tooltip_text()), "Go");
}

TEST_F(MainScreenTest, CompletionSubmitsTheHighlightedSuggestionOrTheTypedText) {
  for (const char* url : {"https://example.com/one", "https://EXAMPLE.org/two", "https://other.net/"})
    harness->app().recordHistoryUrl(url);
  openTiles({"about:blank"});
  TileView* view = viewAt(0);
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  view->addressEntry().grab_focus();
  pump();
  ASSERT_TRUE(testing::xdotool({"type", "example"}));
  ASSERT_TRUE(iterateUntil([&] { return view->addressEntry().suggestions().size() == 2; }));
  const std::string second = view->addressEntry().suggestions()[1];
  ASSERT_TRUE(testing::xdotool({"key", "Down", "Down", "Return"}));
  ASSERT_TRUE(iterateUntil([&] {
    harness->settle();
    return !harness->host.calls().empty() && harness->host.calls().back().method == "navigate";
  }));
  EXPECT_EQ(harness->host.calls().back().arguments.stringOr("url"), second);
}

TEST_F(MainScreenTest, ArrowUpLeavesTheListAndPlainEnterSubmitsTheTypedText) {
  for (const char* url : {"https://example.com/one", "https://example.org/two"}) harness->app().recordHistoryUrl(url);
  openTiles({"about:blank"});
  TileView* view = viewAt(0);
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  struct Case {
    std::vector<std::string> keys;
    const char* what;
  } cases[] = {{{"Down", "Up", "Return"}, "down then up"}, {{"Return"}, "plain enter"}};
  for (const Case& c : cases) {
    view->addressEntry().grab_focus();
    view->addressEntry().set_text("");
    pump();
    ASSERT_TRUE(testing::xdotool({"type", "example"}));
    ASSERT_TRUE(iterateUntil([&] { return view->addressEntry().suggestions().size() == 2; }))
        << c.what;
    std::vector<std::string> arguments{"key"};
    arguments.insert(arguments.end(), c.keys.begin(), c.keys.end());
    harness->host.clearCalls();
    ASSERT_TRUE(testing::xdotool(arguments));
    ASSERT_TRUE(iterateUntil([&] {
      harness->settle();
      return !harness->host.calls().empty() && harness->host.calls().back().method == "navigate";
    })) << c.what;
    EXPECT_EQ(harness->host.calls().back().arguments.stringOr("url"), "https://search.example.invalid/?q=example")
        << c.what << ": the typed text is submitted, here as a search";
  }
}

TEST_F(MainScreenTest, OneProfileShowsNoProfileButtons) {
  AppConfig single = harness->app().config();
  single.profiles = {{1, "Solo", "#43A047"}};
  harness->run(harness->app().applyConfig(single));
  openTiles({"https://a/"});
  pump();
  EXPECT_FALSE(viewAt(0)->profileButtons().get_visible());
}

TEST_F(MainScreenTest, EvictionNoticeOffersUndo) {
  openTiles({"https://1/", "https://2/", "https://3/", "https://4/"});
  harness->run(harness->app().browserController().openTile("https://5/"));
  pump();
  EvictionToast& toast = screen->evictionToast();
  EXPECT_TRUE(toast.get_reveal_child());
  g_signal_emit_by_name(toast.undoButton().gobj(), "clicked");
  pump();
  EXPECT_FALSE(toast.get_reveal_child());
  EXPECT_EQ(harness->tileUrls(), (std::vector<std::string>{"https://1/", "https://2/", "https://3/", "https://4/"}))
      << "the evicted tile is back and the new one closed";
  harness->run(harness->app().browserController().openTile("https://6/"));
  pump();
  EXPECT_TRUE(toast.get_reveal_child());
  harness->loop.advance(milliseconds(10'000));
  pump();
  EXPECT_FALSE(toast.get_reveal_child());
}

TEST_F(MainScreenTest, HelpAndSettingsOpenOnceAndEscapeCloses) {
  screen->openHelpDialog();
  screen->openHelpDialog();
  pump();
  EXPECT_TRUE(screen->dialogOpen());
  EXPECT_TRUE(harness->app().helpDialogOpen);
  screen->openSettingsDialog();
  EXPECT_FALSE(harness->app().settingsDialogOpen) << "one dialog at a time";
  screen->closeDialog();
  EXPECT_FALSE(harness->app().helpDialogOpen);

  screen->openSettingsDialog();
  pump();
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(screen->dialog());
  ASSERT_TRUE(scroller);
  auto* dialog = dynamic_cast<SettingsDialog*>(scroller->get_child()->get_first_child() ? scroller->get_child()->get_first_child() : scroller->get_child());
  if (!dialog) dialog = dynamic_cast<SettingsDialog*>(scroller->get_child());
  ASSERT_TRUE(dialog);
  dialog->maxTilesEntry().set_text("12");
  harness->loop.advance(milliseconds(250));
  harness->settle();
  pump();
  EXPECT_TRUE(dialog->tilesWarning().get_visible());
  EXPECT_FALSE(dialog->plusButton().get_sensitive());
  EXPECT_EQ(harness->app().config().layout.tiles, 12);
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  ASSERT_TRUE(testing::xdotool({"key", "Escape"}));
  ASSERT_TRUE(iterateUntil([&] { return !screen->dialogOpen(); }));
  EXPECT_FALSE(harness->app().settingsDialogOpen);
}

}  // namespace
}  // namespace quill
