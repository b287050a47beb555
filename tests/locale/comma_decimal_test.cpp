// The theme and the files in a locale that writes numbers with a decimal comma (the entry point
// sets one up): what the program writes for machines keeps its decimal point.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <clocale>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "app_harness.h"
#include "base/channel/value.h"
#include "base/utils/text.h"
#include "core/config/session_store.h"
#include "core/page/site_zoom_store.h"
#include "main_loop_wait.h"
#include "screen_test.h"
#include "temp_home.h"
#include "ui/theme/app_theme.h"
#include "widget_search.h"

namespace quill {
namespace {

using std::chrono::milliseconds;
using testing::iterateUntil;
using testing::readTextFile;

// Every style sheet error of every CSS provider while it lives, the app's own providers included.
class CssParsingErrors {
 public:
  // Signals are registered when their class is first initialised, so the brief class reference
  // makes the lookup find "parsing-error" even when no provider exists yet.
  CssParsingErrors() {
    g_type_class_unref(g_type_class_ref(GTK_TYPE_CSS_PROVIDER));
    signal_ = g_signal_lookup("parsing-error", GTK_TYPE_CSS_PROVIDER);
    // An emission hook is called for emissions from any instance, with detail 0 for no particular
    // detail. It keeps the raw `this`, which is why the class cannot be copied and the destructor
    // takes the hook out.
    hook_ = g_signal_add_emission_hook(signal_, 0, &CssParsingErrors::noted, this, nullptr);
  }
  ~CssParsingErrors() { g_signal_remove_emission_hook(signal_, hook_); }
  CssParsingErrors(const CssParsingErrors&) = delete;
  CssParsingErrors& operator=(const CssParsingErrors&) = delete;

  const std::vector<std::string>& messages() const { return messages_; }
  std::string first() const { return messages_.empty() ? "" : messages_.front(); }

 private:
  // The values are the emission's arguments with the emitting provider at index 0, so the section
  // is at 1 and the error at 2. `count` is checked before each is read.
  static gboolean noted(GSignalInvocationHint*, guint count, const GValue* values, gpointer self) {
    auto* section =
        count > 1 ? static_cast<GtkCssSection*>(g_value_get_boxed(&values[1])) : nullptr;
    auto* error = count > 2 ? static_cast<const GError*>(g_value_get_boxed(&values[2])) : nullptr;
    // Both branches give a newly allocated string, so the one g_free below fits either.
    gchar* where = section ? gtk_css_section_to_string(section) : g_strdup("?");
    static_cast<CssParsingErrors*>(self)->messages_.push_back(std::string(where) + ": " +
                                                              (error ? error->message : "?"));
    g_free(where);
    // TRUE keeps the hook installed; FALSE would remove it after the first error.
    return TRUE;
  }

  guint signal_ = 0;
  gulong hook_ = 0;
  std::vector<std::string> messages_;
};

TEST(CommaDecimalText, NumbersForMachinesKeepTheirDecimalPoint) {
  // The low 24 bits hold the colour: 0x10, 0x20 and 0x30 become 16, 32 and 48. The opacity comes
  // from the second argument, and written as "0,500" it would read as two CSS arguments.
  EXPECT_EQ(cssColor(0xFF102030, 0.5), "rgba(16,32,48,0.500)");
  EXPECT_EQ(cssColor(0xFFFFFFFF), "rgba(255,255,255,1.000)");
  // The cases cover short fractions, a whole number that keeps its ".0", exponents in both
  // directions, and a sum that needs 17 significant digits to be told apart from 0.3.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.9, "0.9"},   {1.25, "1.25"},  {-0.001, "-0.001"},
               {3.0, "3.0"},   {1e-7, "1e-07"}, {0.1 + 0.2, "0.30000000000000004"},
               {1e21, "1e+21"}};
  for (const Case& c : cases) EXPECT_EQ(Value(c.value).toText(), c.text) << c.text;
}

// The character class functions follow the locale; addresses and keys must not.
TEST(TurkishCaseText, AsciiCaseChangesEveryLetter) {
  // Copied into a string because the next setlocale call may overwrite the buffer behind the
  // returned pointer.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  // Turkish does not pair "I" with "i", so the samples contain both letters.
  ASSERT_NE(std::setlocale(LC_CTYPE, "tr_TR.UTF-8"), nullptr);
  EXPECT_EQ(toLowerAscii("FILE://WIKI.TEST/Istanbul"), "file://wiki.test/istanbul");
  EXPECT_EQ(toUpperAscii("profile settings"), "PROFILE SETTINGS");
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_CTYPE, previous.c_str());
}

// The mode may be empty when a caller only wants the default palettes. Profiles 1 and 2 are the
// ones the screen test opens its tiles in.
AppConfig themedConfig(const std::string& mode) {
  AppConfig config;
  config.layout.tiles = 4;
  config.theme.mode = mode;
  config.profiles = {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}};
  return config;
}

// The program's screens as the user meets them: the tiles in their profiles' colours and the
// settings dialog, in each mode.
class CommaDecimalScreenTest : public ::testing::WithParamInterface<const char*>,
                               public testing::ScreenTest {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already
  // choose the mode here.
  CommaDecimalScreenTest() : ScreenTest(themedConfig(GetParam()), 1000, 700) {
    // A plain label takes the place of the web view, so the screen can build its tiles without a
    // browser engine.
    views.registerFactory("browser/webview_view",
                          [](const EmbeddedViewParameters&) -> Gtk::Widget* {
                            return Gtk::make_managed<Gtk::Label>("web");
                          });
  }
};

TEST_P(CommaDecimalScreenTest, TheThemeParsesAndItsTranslucentColoursTakeEffect) {
  // Must exist before the new screen is built, since the hook sees only emissions made after it
  // was added.
  CssParsingErrors errors;
  // The screen's theme was installed before this test listened: install it again from scratch.
  screen.reset();
  screen = std::make_unique<MainScreen>(harness->app(), views);
  window.set_child(*screen);
  // One tile in each profile, so that both profile colours are in use when the errors are counted.
  harness->run(harness->app().browserController().openTile("https://b.test/", 1));
  harness->run(harness->app().browserController().openTile("https://a.test/", 2));
  screen->openSettingsDialog();
  // Waits for the dialog to be on screen before the errors are checked, so that those raised while
  // it is built are counted too.
  ASSERT_TRUE(until([&] { return screen->dialog() && screen->dialog()->get_mapped(); }));
  EXPECT_TRUE(errors.messages().empty())
      << errors.messages().size() << " errors, the first: " << errors.first();

  auto* muted =
      dynamic_cast<Gtk::Label*>(testing::findWidget(*screen->dialog(), [](Gtk::Widget& w) {
        return w.get_mapped() && w.has_css_class("quill-muted") && dynamic_cast<Gtk::Label*>(&w);
      }));
  ASSERT_NE(muted, nullptr);
  // The default config holds both palettes whatever its mode, so an empty mode is enough to look
  // up the expected colours.
  const ModeColors& colors = std::string(GetParam()) == "dark"
                                 ? themedConfig("").theme.colors.dark
                                 : themedConfig("").theme.colors.light;
  const Gdk::RGBA shown = muted->get_style_context()->get_color();
  // GTK drops a declaration it cannot parse, so this catches a translucent colour that was lost
  // even if no error had been noted.
  EXPECT_NEAR(shown.get_alpha(), 0.6, 0.01) << "the muted text is the theme's text at 60 %";
  // Gdk gives channels from 0 to 1 while the theme packs them as bytes, red in bits 16 to 23 and
  // blue in bits 0 to 7. The tolerance is half a byte step.
  EXPECT_NEAR(shown.get_red() * 255, (colors.text >> 16) & 0xFF, 0.5);
  EXPECT_NEAR(shown.get_blue() * 255, colors.text & 0xFF, 0.5);
}

INSTANTIATE_TEST_SUITE_P(EachMode, CommaDecimalScreenTest, ::testing::Values("light", "dark"));

class CommaDecimalFilesTest : public testing::TempHomeTest {};

// Fractional tile sizes and zoom levels go to the files and come back exactly.
TEST_F(CommaDecimalFilesTest, TileSizesAndZoomLevelsRoundTripThroughTheFiles) {
  // 1.25 is exact in binary, so it can be compared with == below, and its text is easy to find in
  // the files.
  const double zoom = 1.25;
  double column = 0;
  {
    // The block ends this first run of the app before its files are read and a second run starts
    // on them.
    testing::AppHarness harness;
    harness.start();
    for (const char* url : {"https://b.test/", "https://a.test/"})
      harness.run(harness.app().browserController().openTile(std::string(url)));
    const std::string active = *harness.app().tileManager().activeTileId();
    harness.host.sendNavigationEvent(active, "https://a.test/", "commit");
    harness.settle();
    harness.app().pageTools().setZoom(active, zoom);
    harness.app().tileSizing().setArea({1000, 700, 2, TileSizeLimit{224, 160}});
    KeyEvent grow;
    grow.label = "L";
    grow.alt = grow.shift = true;
    ASSERT_TRUE(harness.keyboard.dispatch(grow));
    // The same key event goes out again as a release, completing the key press that changes the
    // tile size.
    grow.type = KeyEvent::Type::up;
    harness.keyboard.dispatch(grow);
    harness.settle();
    ASSERT_FALSE(harness.app().layoutManager().allShares().empty());
    column = harness.app().layoutManager().allShares().begin()->second.columns.at(0);
    // Guards the test itself: a share such as 0.5 equals its value rounded to one decimal and
    // would prove little about lost digits.
    ASSERT_NE(column, std::round(column * 10) / 10) << "a fraction with many digits";
    // Moves virtual time on, with no real waiting, so that work due within 400 ms is done before
    // the harness goes.
    harness.loop.advance(milliseconds(400));
    harness.settle();
  }
  // Matches 1,25 but also an array written as [1,2], so the check relies on the files not putting
  // two numbers around a bare comma.
  const std::regex decimalComma("[0-9],[0-9]");
  for (const std::string& path : {sessionPath(), SiteZoomStore::path()}) {
    const std::string text = readTextFile(path);
    EXPECT_FALSE(std::regex_search(text, decimalComma)) << path << ":\n" << text;
    EXPECT_NE(text.find("1.25"), std::string::npos) << path << ":\n" << text;
  }

  // Starts with a default config in the same temporary home, so the tiles, shares and zoom can
  // only come from the files.
  testing::AppHarness restored;
  restored.start();
  ASSERT_EQ(restored.tileIds().size(), 2u);
  EXPECT_EQ(restored.app().pageTools().zoomOf(restored.tileIds()[0]), zoom);
  ASSERT_FALSE(restored.app().layoutManager().allShares().empty());
  // Compared with == on purpose: a double survives the trip through text only if enough digits are
  // written, up to 17.
  EXPECT_EQ(restored.app().layoutManager().allShares().begin()->second.columns.at(0), column)
      << "read back to the last digit";
  // Asks for another path than the one zoomed, so the level must have been kept for the site and
  // not for the single address.
  EXPECT_EQ(restored.app().pageTools().siteZoom().levelFor(1, "https://a.test/other"), zoom);
}

}  // namespace
}  // namespace quill
