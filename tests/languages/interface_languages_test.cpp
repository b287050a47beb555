// The interface in the language of the environment: real screens, texts of the application's
// logic, counts and sizes, under German, French and the English the texts are written in.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/app/command_line_request.h"
#include "core/app/connection_mark.h"
#include "core/downloads/download_text.h"
#include "core/layout/layout_notice.h"
#include "in_language.h"
#include "log_capture.h"
#include "screen_test.h"
#include "widget_search.h"

namespace quill {
namespace {

// One row of the table at the end. Rows are filled by position, so a new field must go into the
// same place in each row. Its texts are compared exactly, no-break spaces and capitals included.
struct Language {
  // Becomes the last part of the test's name, so it must be unique among the rows and hold no
  // spaces or punctuation.
  const char* name;
  const char* locale;
  // LANGUAGE, which picks the translation over the locale's own language; null: unset.
  const char* languageList;
  const char* newTile;
  const char* closeTileTooltip;
  const char* searchEngine;
  // A section title, in capitals of the language's letters.
  const char* themeSection;
  // The counts 1 and 3 ask for the singular and the plural form of the same message.
  const char* oneTile;
  const char* threeTiles;
  const char* downloadProgress;
  const char* certificateStart;
};

AppConfig languageConfig() {
  AppConfig config;
  config.layout.tiles = 4;
  // The .invalid ending is reserved and never resolves, so a search could not reach a real server.
  config.search.url = "https://search.example.invalid/?q=%s";
  return config;
}

// Compares the whole tooltip, so the shortcut in brackets has to be translated too: "Strg+W" in
// German, "Ctrl+W" in French.
Gtk::Widget* withTooltip(Gtk::Widget& root, const std::string& text) {
  return testing::findWidget(
      root, [&](Gtk::Widget& widget) { return std::string(widget.get_tooltip_text()) == text; });
}

// The order of the bases matters: InLanguage sets the locale before ScreenTest is constructed, and
// puts it back only after ScreenTest is destroyed. The other way round, texts looked up while the
// fixture is set up would come in the pinned locale's language.
class InterfaceLanguageTest : public ::testing::WithParamInterface<Language>,
                              public testing::InLanguage,
                              public testing::ScreenTest {
 protected:
  InterfaceLanguageTest()
      : InLanguage(GetParam().locale, GetParam().languageList),
        ScreenTest(languageConfig(), 1000, 700) {
    // A plain label takes the place of the web view, so a tile can open here without a page being
    // loaded.
    views.registerFactory("browser/webview_view",
                          [](const EmbeddedViewParameters&) -> Gtk::Widget* {
                            return Gtk::make_managed<Gtk::Label>("web");
                          });
  }
};

TEST_P(InterfaceLanguageTest, TheScreensShowTheirTextsInTheLanguage) {
  // Without the locale each text below would fail to match; stopping here names the real cause.
  ASSERT_TRUE(taken()) << GetParam().locale << " was not generated";
  const Language& language = GetParam();
  EXPECT_TRUE(until([&] { return testing::findShownButton(*screen, language.newTile); }))
      << "the welcome screen's button";

  harness->run(harness->app().browserController().openTile("https://a.test/", 1));
  EXPECT_TRUE(until([&] { return withTooltip(*screen, language.closeTileTooltip); }))
      << "the tile bar's close button";

  screen->openSettingsDialog();
  // The dialog may not be there yet, hence the null check before asking whether it is mapped.
  ASSERT_TRUE(until([&] { return screen->dialog() && screen->dialog()->get_mapped(); }));
  EXPECT_TRUE(testing::findLabel(*screen->dialog(), language.searchEngine));
  EXPECT_TRUE(testing::findLabel(*screen->dialog(), language.themeSection));
}

// A translation longer than its English must wrap, not push the welcome screen past the window.
TEST_P(InterfaceLanguageTest, NoTextOfTheWelcomeScreenReachesPastTheWindow) {
  ASSERT_TRUE(taken());
  ASSERT_TRUE(until([&] { return testing::findShownButton(*screen, GetParam().newTile); }));
  // Before its first layout the screen is 0 wide, and every label would seem to reach past it.
  ASSERT_TRUE(until([&] { return screen->get_width() > 0; }));
  const float right = static_cast<float>(screen->get_width());
  Gtk::Widget* beyond = testing::findWidget(*screen, [&](Gtk::Widget& widget) {
    graphene_rect_t bounds;
    // The bounds are read only once they have been computed, in the screen's own coordinates. One
    // pixel is allowed for rounding: at a width of 1000, a label ending at 1000.6 passes and one
    // ending at 1001.5 is caught.
    return dynamic_cast<Gtk::Label*>(&widget) && widget.get_mapped() &&
           gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(screen->gobj()), &bounds) &&
           bounds.origin.x + bounds.size.width > right + 1;
  });
  // The search accepts labels only, so the cast holds; the text is read only when one was found.
  EXPECT_EQ(beyond, nullptr) << "reaches past the window: "
                             << (beyond ? static_cast<Gtk::Label*>(beyond)->get_text() : "");
}

TEST_P(InterfaceLanguageTest, CountsAndSizesFollowTheLanguage) {
  ASSERT_TRUE(taken());
  const Language& language = GetParam();
  EXPECT_EQ(LayoutNotice::describe("grid", 1), language.oneTile);
  EXPECT_EQ(LayoutNotice::describe("grid", 3), language.threeTiles);

  DownloadRecord record;
  record.state = DownloadState::inProgress;
  // The sizes count in decimal megabytes: 1,500,000 bytes give 1.5. Units of 1024 would give 1.4
  // of 2.9 instead.
  record.receivedBytes = 1'500'000;
  record.totalBytes = 3'000'000;
  EXPECT_EQ(downloadStatusText(record), language.downloadProgress);

  const ConnectionMark mark = ConnectionMark::of(ConnectionSecurityReport{
      "t", "https://bank.test/", ConnectionSecurity::secure,
      CertificateFacts{"CN=bank.test", "CN=Root", "2026-03-01T08:30:00Z", "", {}}});
  // Checked first, because the next line reads the third entry.
  ASSERT_EQ(mark.certificateLines.size(), 4u);
  // The hour stays 08:30 UTC in each language, whatever the machine's time zone; only the way of
  // writing the date changes.
  EXPECT_EQ(mark.certificateLines[2], language.certificateStart);
}

// Three tests over four rows make twelve runs. The first two rows leave LANGUAGE unset, so the
// locale alone picks the translation.
INSTANTIATE_TEST_SUITE_P(
    EachLanguage, InterfaceLanguageTest,
    ::testing::Values(
        Language{"German", "de_DE.UTF-8", nullptr, "Neue Kachel", "Kachel schließen (Strg+W)",
                 "Suchmaschine", "THEMA", "Raster · 1 Kachel", "Raster · 3 Kacheln",
                 "1,5\u00a0MB von 3,0\u00a0MB", "Gültig ab: 01.03.2026, 08:30 UTC"},
        Language{"French", "fr_FR.UTF-8", nullptr, "Nouvelle tuile", "Fermer la tuile (Ctrl+W)",
                 "Moteur de recherche", "THÈME", "Grille · 1 tuile", "Grille · 3 tuiles",
                 "1,5\u00a0Mo sur 3,0\u00a0Mo", "Valide à partir du\u00a0: 01/03/2026 à 08:30 UTC"},
        // LANGUAGE names the translation in a locale of another language, as GNOME sets it.
        Language{"FrenchInAGermanLocale", "de_DE.UTF-8", "fr", "Nouvelle tuile",
                 "Fermer la tuile (Ctrl+W)", "Moteur de recherche", "THÈME", "Grille · 1 tuile",
                 "Grille · 3 tuiles", "1,5\u00a0Mo sur 3,0\u00a0Mo",
                 "Valide à partir du\u00a0: 01/03/2026 à 08:30 UTC"},
        // The English texts are the catalogue's keys and stay as they are written.
        Language{"English", "C.UTF-8", nullptr, "New tile", "Close tile (Ctrl+W)", "Search engine",
                 "THEME", "Grid · 1 tile", "Grid · 3 tiles", "1.5\u00a0MB of 3.0\u00a0MB",
                 "Valid from: 2026-03-01T08:30:00Z"}),
    [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

class LogLanguageTest : public testing::TempHomeTest {
 protected:
  // A member, so German is set after the temporary home is ready and undone before that home goes.
  testing::InLanguage german{"de_DE.UTF-8", nullptr};
};

// A refusal is told to the user in their language and logged in English.
TEST_F(LogLanguageTest, TheUserReadsTheLanguageAndTheLogStaysEnglish) {
  ASSERT_TRUE(german.taken());
  const std::string pipe = tempHome.workingDirectory() + "/pipe";
  // A real pipe has to exist, since the refusal depends on what kind of file the path names.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Must start before the request is built: the refusal is logged while the arguments are read.
  testing::LogCapture log;
  const CommandLineRequest request =
      CommandLineRequest::fromArguments({std::nullopt, {pipe}, tempHome.workingDirectory()}, {});
  ASSERT_EQ(request.errors.size(), 1u);
  EXPECT_EQ(request.errors.front(),
            "Nicht geöffnet: »" + pipe +
                "« ist eine benannte Pipe; Quill Browser öffnet gewöhnliche Dateien und Ordner.");
  // Other lines may be logged as well, so one line containing the English text and the path is
  // enough.
  EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [&](const std::string& line) {
    return line.find("Not opened: \"" + pipe + "\" is a named pipe;") != std::string::npos;
  })) << "the log line";
}

}  // namespace
}  // namespace quill
