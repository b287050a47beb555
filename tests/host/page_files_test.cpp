#include <glib/gstdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/channel/webview_calls.h"
#include "host/page_files.h"
#include "host/spell_checking.h"
#include "host_fixture.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::iterateUntil;
using testing::TestHttpServer;

constexpr const char* kArticle =
    "<!DOCTYPE html>\n<html><head><title>Kestrel notes</title></head>\n"
    "<body><h1>Kestrels</h1>\n<p>A kestrel hovers over the marsh &amp; dives.</p>\n"
    "<script>document.title = 'Kestrel notes';</script></body></html>\n";

std::string contentsOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string successText(const MethodResponse& response) {
  const auto* success = std::get_if<MethodSuccess>(&response);
  return success ? success->result.stringOr("url") : std::string("(failed)");
}

class PageFilesTest : public HostTest {
 protected:
  PageFilesTest() {
    server.handle("/article",
                  [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, kArticle); });
    server.handle("/plain", [](SoupServerMessage* m) {
      soup_server_message_set_status(m, 200, nullptr);
      soup_server_message_set_response(m, "text/plain", SOUP_MEMORY_COPY, "plain bytes\n", 12);
    });
  }
  void open(const std::string& tileId, const std::string& url) {
    embed(tileId, url);
    ASSERT_TRUE(waitForState(tileId, "finish"));
  }
  MethodResponse savePage(const std::string& tileId, const std::string& path) {
    return call("savePage", Value::map({{"tileId", tileId}, {"path", path}}));
  }
  std::string downloads() const { return home.home() + "/Downloads"; }
};

struct InspectorSignals {
  ~InspectorSignals() {
    if (inspector) g_signal_handlers_disconnect_by_data(inspector, this);
  }
  WebKitWebInspector* inspector = nullptr;
  int shown = 0;
  static gboolean record(WebKitWebInspector*, gpointer data) {
    ++static_cast<InspectorSignals*>(data)->shown;
    // Handled here: the test needs no inspector window of its own.
    return TRUE;
  }
  void watch(WebKitWebView* view) {
    inspector = webkit_web_view_get_inspector(view);
    g_signal_connect(inspector, "open-window", G_CALLBACK(record), this);
    g_signal_connect(inspector, "attach", G_CALLBACK(record), this);
  }
};

TEST_F(PageFilesTest, TheInspectorOpensForTheTileAskedAndOnlyForIt) {
  open("a", server.url("/article"));
  open("b", server.url("/plain"));
  EXPECT_TRUE(webkit_settings_get_enable_developer_extras(
      webkit_web_view_get_settings(manager->webView("b"))));
  InspectorSignals a;
  InspectorSignals b;
  a.watch(manager->webView("a"));
  b.watch(manager->webView("b"));
  call("showInspector", Value::map({{"tileId", "b"}}));
  EXPECT_TRUE(iterateUntil([&] { return b.shown > 0; }));
  EXPECT_EQ(a.shown, 0);
  webkit_web_inspector_close(webkit_web_view_get_inspector(manager->webView("b")));
}

TEST_F(PageFilesTest, TheSourceShowsWhatWasLoadedWithLineNumbersWithoutAskingTheServerAgain) {
  open("page", server.url("/article"));
  ASSERT_EQ(server.requestCount("/article"), 1);
  const std::string sourceUrl =
      successText(call("capturePageSource", Value::map({{"tileId", "page"}})));
  EXPECT_EQ(sourceUrl, "view-source:" + server.url("/article"));

  open("source", sourceUrl);
  EXPECT_EQ(server.requestCount("/article"), 1);
  // One numbered row per line of the source, each the line as text: the page's markup is not
  // run (its script would have set the title), nor can the rows be edited.
  EXPECT_EQ(evaluate("source", "String(document.querySelectorAll('pre > span').length)"), "5");
  EXPECT_EQ(evaluate("source", "document.querySelectorAll('pre > span')[3].textContent"),
            "<p>A kestrel hovers over the marsh &amp; dives.</p>");
  EXPECT_EQ(evaluate("source", "document.title"), sourceUrl);
  EXPECT_EQ(evaluate("source", "String(document.body.isContentEditable)"), "false");
  EXPECT_EQ(evaluate("source",
                     "getComputedStyle(document.querySelector('pre > span'), "
                     "'::before').content"),
            "counter(line)");
}

TEST_F(PageFilesTest, AnotherProfilesTileAtTheSameSourceAddressSeesNothingOfIt) {
  open("page", server.url("/article"));
  const std::string sourceUrl =
      successText(call("capturePageSource", Value::map({{"tileId", "page"}})));
  embed("elsewhere", sourceUrl, ProfileId(2));
  ASSERT_TRUE(waitForState("elsewhere", "finish"));
  const std::string shown = evaluate("elsewhere", "document.body.textContent");
  EXPECT_EQ(shown.find("kestrel"), std::string::npos) << shown;
  EXPECT_NE(shown.find("no longer held"), std::string::npos) << shown;
}

// The framing page's load ends after its frame's: a source it could show would have been asked
// for by then.
TEST_F(PageFilesTest, AWebPageCanNeitherFrameASourceNorLeadItsTileToOne) {
  std::vector<std::string> logLines;
  log.setEnabled(true);
  log.setSink([&](std::string_view line) { logLines.emplace_back(line); });
  open("page", server.url("/article"));
  const std::string sourceUrl =
      successText(call("capturePageSource", Value::map({{"tileId", "page"}})));
  server.handle("/framing", [sourceUrl](SoupServerMessage* m) {
    TestHttpServer::respond(
        m, 200,
        "<iframe src='" + sourceUrl + "'></iframe><a id='a' href='" + sourceUrl + "'>source</a>");
  });
  open("framer", server.url("/framing"));
  const std::size_t mark = events.size();
  evaluate("framer", "document.getElementById('a').click(); 'clicked'");
  // A load of the page's own after the click: the click's navigation came before it.
  evaluate("framer", "location.href = '/article'; 'moved'");
  ASSERT_TRUE(waitForState("framer", "finish", mark));
  EXPECT_EQ(webkit_web_view_get_uri(manager->webView("framer")), server.url("/article"));
  for (const std::string& line : logLines)
    EXPECT_EQ(line.find("Showing view-source:"), std::string::npos) << line;
  log.setSink(nullptr);
}

TEST_F(PageFilesTest, ASavedPageIsAWebArchiveThatOpensAgainAndNeverReplacesAFile) {
  open("page", server.url("/article"));
  g_mkdir_with_parents(downloads().c_str(), 0700);
  const std::string path = downloads() + "/Kestrel notes.mhtml";
  const MethodResponse saved = savePage("page", path);
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(saved));
  const std::string archive = contentsOf(path);
  EXPECT_NE(archive.find("multipart/related"), std::string::npos);
  EXPECT_FALSE(g_file_test((path + ".part").c_str(), G_FILE_TEST_EXISTS));

  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  open("reopened", uri);
  g_free(uri);
  EXPECT_TRUE(iterateUntil([&] {
    return evaluate("reopened", "document.body ? document.body.innerText : ''")
               .find("A kestrel hovers over the marsh & dives.") != std::string::npos;
  }));

  // Saving again under the same name fails and leaves the file there as it was.
  const MethodResponse again = savePage("page", path);
  EXPECT_TRUE(std::holds_alternative<MethodFailure>(again));
  EXPECT_EQ(contentsOf(path), archive);
}

TEST_F(PageFilesTest, ADocumentThatIsNotHtmlIsSavedAsItsOwnBytes) {
  open("plain", server.url("/plain"));
  const std::string path = home.home() + "/plain.txt";
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(savePage("plain", path)));
  EXPECT_EQ(contentsOf(path), "plain bytes\n");
  EXPECT_EQ(server.requestCount("/plain"), 1);
}

TEST_F(PageFilesTest, AFolderThatCannotBeWrittenFailsTheSaveWithItsReason) {
  open("page", server.url("/article"));
  // A file where the folder should be: no permission bits stop the root user.
  const std::string folder = home.home() + "/not-a-folder";
  std::ofstream(folder) << "x";
  const MethodResponse saved = savePage("page", folder + "/page.mhtml");
  const auto* failure = std::get_if<MethodFailure>(&saved);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, "not_saved");
  EXPECT_FALSE(failure->message.isNull());
}

// The context menu of a misspelt word offers the dictionary's guesses (hunspell-en-us).
struct ContextMenuGuesses {
  explicit ContextMenuGuesses(GtkWidget* view) : view(view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(record), this);
  }
  ~ContextMenuGuesses() { g_signal_handlers_disconnect_by_data(view, this); }
  GtkWidget* view;
  std::vector<std::string> guesses;
  bool shown = false;
  static gboolean record(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*,
                         gpointer data) {
    auto* self = static_cast<ContextMenuGuesses*>(data);
    self->shown = true;
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
      auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
      if (webkit_context_menu_item_get_stock_action(entry) ==
          WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) {
        self->guesses.push_back(webkit_context_menu_item_get_gaction(entry)
                                    ? g_action_get_name(webkit_context_menu_item_get_gaction(entry))
                                    : "guess");
      }
    }
    return TRUE;
  }
};

TEST_F(PageFilesTest, AMisspeltWordInATextFieldOffersTheDictionarysGuesses) {
  ASSERT_TRUE(g_file_test("/usr/share/hunspell/en_US.dic", G_FILE_TEST_EXISTS))
      << "the test command installs hunspell-en-us";
  server.handle("/field", [](SoupServerMessage* m) {
    TestHttpServer::respond(
        m, 200,
        "<body style='margin:0'><textarea id='t' spellcheck='true' "
        "style='position:fixed;inset:0;width:100%;height:100%;font:40px monospace'>"
        "kestrl</textarea></body>");
  });
  open("field", server.url("/field"));
  GtkWidget* view = GTK_WIDGET(manager->webView("field"));
  // Turned on a moment after the start.
  ASSERT_TRUE(iterateUntil([&] {
    return webkit_web_context_get_spell_checking_enabled(
        webkit_web_view_get_context(WEBKIT_WEB_VIEW(view)));
  }));
  ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_width(view) > 0 && window.is_active(); }));
  ContextMenuGuesses menu(view);
  // A real right click on the word, through X. The search fails (before any click) while the
  // window of the test before is still going away.
  ASSERT_TRUE(iterateUntil([] {
    return testing::xdotool({"search", "--onlyvisible", "--name", "quill-host-test", "mousemove",
                             "--window", "%1", "40", "25", "click", "3"});
  }));
  ASSERT_TRUE(iterateUntil([&] { return menu.shown; }));
  EXPECT_FALSE(menu.guesses.empty());
}

// The dictionary's load holds the main thread for tens of milliseconds: what else the loop has
// to do (the first views, their loads, frames) goes before it, even once its delay is over.
TEST_F(PageFilesTest, SpellCheckingIsTurnedOnOnlyOnceTheLoopHasNothingElseToDo) {
  const GObjectPtr<WebKitWebContext> context(webkit_web_context_new());
  // The engine keeps one spell-checking state for the whole process: an earlier test's is reset.
  webkit_web_context_set_spell_checking_enabled(context.get(), FALSE);
  SpellChecking spelling(0);
  spelling.prepareContext(context.get());
  EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context.get()));
  std::optional<bool> onDuringOtherWork;
  Glib::signal_idle().connect_once(
      [&] { onDuringOtherWork = webkit_web_context_get_spell_checking_enabled(context.get()); });
  ASSERT_TRUE(
      iterateUntil([&] { return webkit_web_context_get_spell_checking_enabled(context.get()); }));
  ASSERT_TRUE(onDuringOtherWork.has_value());
  EXPECT_FALSE(*onDuringOtherWork);
}

TEST_F(PageFilesTest, SpellingUsesTheChosenLanguagesElseTheDesktopsOnes) {
  const char* before = g_getenv("LANGUAGE");
  const std::optional<std::string> saved =
      before ? std::optional<std::string>(before) : std::nullopt;
  struct Case {
    const char* language;
    std::vector<std::string> dictionaries;
  } cases[] = {{"de_DE:fr", {"de_DE", "fr"}}, {"pt_BR.UTF-8:pt", {"pt_BR"}}, {"C", {"en_US"}}};
  for (const Case& c : cases) {
    g_setenv("LANGUAGE", c.language, TRUE);
    EXPECT_EQ(SpellChecking::desktopLanguages(), c.dictionaries) << c.language;
  }
  if (saved) {
    g_setenv("LANGUAGE", saved->c_str(), TRUE);
  } else {
    g_unsetenv("LANGUAGE");
  }

  manager->spellChecking().setLanguages({"en_US", "xx_QQ"});
  open("page", server.url("/plain"));
  WebKitWebContext* context = webkit_web_view_get_context(manager->webView("page"));
  // Turned on a few seconds after the start, once the loop is idle.
  ASSERT_TRUE(iterateUntil([&] { return webkit_web_context_get_spell_checking_enabled(context); },
                           std::chrono::seconds(30)));
  std::vector<std::string> languages;
  if (const gchar* const* names = webkit_web_context_get_spell_checking_languages(context)) {
    for (; *names; ++names) languages.emplace_back(*names);
  }
  // A language without an installed dictionary is left out by the engine itself.
  EXPECT_EQ(languages, std::vector<std::string>{"en_US"});

  // Chosen in the settings while the page is open: its context follows at once.
  call("setSpellingLanguages", SetSpellingLanguagesArguments{{"xx_QQ"}}.encode());
  const gchar* const* names = webkit_web_context_get_spell_checking_languages(context);
  EXPECT_TRUE(!names || !*names) << "only the chosen language, which has no dictionary";
  call("setSpellingLanguages", SetSpellingLanguagesArguments{{"en_US"}}.encode());
  names = webkit_web_context_get_spell_checking_languages(context);
  ASSERT_TRUE(names && *names);
  EXPECT_STREQ(names[0], "en_US");
}

}  // namespace
}  // namespace quill
