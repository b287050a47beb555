#include <filesystem>
#include <string>

#include "base/utils/deliberate_answer_gate.h"
#include "host/page_print_dialog.h"
#include "host_fixture.h"
#include "shown_print_dialog.h"
#include "virtual_event_loop.h"
#include "widget_search.h"
#include "window_clicks.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::iterateUntil;
using testing::shownPrintDialog;
using testing::TestHttpServer;

class PagePrintTest : public HostTest {
 protected:
  // Shows the page in the window and waits until it can be clicked.
  void showPage(const std::string& tileId, const std::string& body) {
    const std::string path = "/" + tileId;
    server.handle(path, [body](SoupServerMessage* m) { TestHttpServer::respond(m, 200, body); });
    embed(tileId, server.url(path));
    ASSERT_TRUE(waitForState(tileId, "finish"));
    GtkWidget* view = GTK_WIDGET(manager->webView(tileId));
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_width(view) > 0 && window.is_active(); }));
  }

  bool titleArrives(const std::string& tileId, const std::string& title) {
    return waitForEvent([&](const MethodCall& e) {
             return e.method == "titleChanged" && e.arguments.stringOr("tileId") == tileId &&
                    e.arguments.stringOr("title") == title;
           })
        .has_value();
  }

  static bool clickWindow() {
    return testing::xdotool({"search", "--onlyvisible", "--name", "quill-host-test", "mousemove",
                             "--window", "%1", "400", "300", "click", "1"});
  }

  // Cancels the dialog as its window's close button would.
  static bool cancelDialog() {
    if (GtkWindow* dialog = shownPrintDialog()) gtk_window_close(dialog);
    return iterateUntil([] { return !shownPrintDialog(); });
  }
};

// The click that let a page open the dialog may be the first of a double click whose second
// would land on the dialog's button: its buttons take no press, and Space or Enter no key,
// until it has stood for a moment.
TEST_F(PagePrintTest, TheDialogTakesNoPressOrKeyUntilItHasStoodForAMoment) {
  showPage("plain", "<p>text</p>");
  testing::VirtualEventLoop clock;
  PagePrintDialog dialog(clock);
  ASSERT_TRUE(dialog.open(manager->webView("plain")));
  Gtk::Button* cancel = nullptr;
  ASSERT_TRUE(iterateUntil([&] {
    GtkWindow* shown = shownPrintDialog();
    if (!shown || !gtk_window_is_active(shown)) return false;
    cancel = testing::findShownButton(*Glib::wrap(GTK_WIDGET(shown)), "Cancel");
    return cancel && cancel->get_width() > 0;
  }));
  testing::ReleaseCount releases(shownPrintDialog());
  const auto refused = [&](const std::function<bool()>& press) {
    const int before = releases.count();
    return press() && iterateUntil([&] { return releases.count() > before; }) && dialog.isOpen();
  };
  EXPECT_TRUE(refused([&] { return testing::clickMiddleOf(*cancel); }));
  ASSERT_TRUE(cancel->grab_focus());
  EXPECT_TRUE(refused([&] { return testing::xdotool({"key", "space"}); }));

  clock.advance(DeliberateAnswerGate::kSettleTime);
  ASSERT_TRUE(testing::xdotool({"key", "space"}));
  EXPECT_TRUE(iterateUntil([&] { return !dialog.isOpen() && !shownPrintDialog(); }));
}

// window.print() returns once the request has been answered: the title after it says so.
TEST_F(PagePrintTest, APageAskingToPrintWithoutTheUsersActionOpensNothing) {
  showPage("onload",
           "<script>addEventListener('load', () => { print(); document.title = 'asked'; });"
           "</script>");
  ASSERT_TRUE(titleArrives("onload", "asked"));
  EXPECT_FALSE(shownPrintDialog());
  EXPECT_FALSE(manager->pageTools().printDialogOpen());

  // The page's timers and the app's scripts are not the user's either.
  evaluate("onload", "setTimeout(() => { print(); document.title = 'later'; }, 10); ''");
  ASSERT_TRUE(titleArrives("onload", "later"));
  EXPECT_EQ(evaluate("onload", "print(), 'printed'"), "printed");
  EXPECT_FALSE(manager->pageTools().printDialogOpen());
}

// The click that followed a link was for the page it left, not for the one that prints on load.
TEST_F(PagePrintTest, AClickOnALinkLetsThePageItOpensPrintNothing) {
  server.handle("/prints", [](SoupServerMessage* m) {
    TestHttpServer::respond(
        m, 200,
        "<script>addEventListener('load', () => { print(); document.title = 'asked'; });"
        "</script>");
  });
  showPage("link",
           "<body style='margin:0'><a href='/prints' style='display:block;height:100vh'>go</a>"
           "</body>");
  ASSERT_TRUE(clickWindow());
  ASSERT_TRUE(titleArrives("link", "asked"));
  EXPECT_FALSE(shownPrintDialog());
  EXPECT_FALSE(manager->pageTools().printDialogOpen());
}

TEST_F(PagePrintTest, AClickOpensThePrintDialogOnceAndTheNextClickAgain) {
  showPage("button",
           "<body style='margin:0'><button style='width:100vw;height:100vh' "
           "onclick='print(); print(); document.title = \"clicked\" + (++window.n)'>Print</button>"
           "<script>window.n = 0;</script></body>");
  ASSERT_TRUE(clickWindow());
  ASSERT_TRUE(titleArrives("button", "clicked1"));
  ASSERT_TRUE(iterateUntil([] { return shownPrintDialog() != nullptr; }));
  EXPECT_EQ(gtk_window_get_transient_for(shownPrintDialog()), GTK_WINDOW(window.gobj()));
  ASSERT_TRUE(cancelDialog());

  // The click is spent: the page cannot bring the dialog back by itself.
  evaluate("button", "setTimeout(() => { print(); document.title = 'again'; }, 10); ''");
  ASSERT_TRUE(titleArrives("button", "again"));
  EXPECT_FALSE(shownPrintDialog());
  EXPECT_FALSE(manager->pageTools().printDialogOpen());

  ASSERT_TRUE(clickWindow());
  ASSERT_TRUE(titleArrives("button", "clicked2"));
  ASSERT_TRUE(iterateUntil([] { return shownPrintDialog() != nullptr; }));
  // The tile goes while its dialog is open: the dialog goes with it.
  call("disposeWebView", Value::map({{"tileId", "button"}}));
  EXPECT_TRUE(iterateUntil([] { return !shownPrintDialog(); }));
  EXPECT_FALSE(manager->pageTools().printDialogOpen());
}

// A page that asks all the time gets the dialog for Enter, which presses a page's buttons, but
// not for the letters typed into one of its fields; a click anywhere counts, once.
TEST_F(PagePrintTest, APageAskingAllTheTimeGetsNoDialogForTypedLetters) {
  showPage("nagging",
           "<body style='margin:0'><input id='field' style='width:100vw;height:100vh'><script>"
           "window.n = 0; setInterval(() => { print(); ++n; }, 50);</script></body>");
  // Each print() returns once its request has been answered.
  const auto asksMore = [&] {
    const std::string more = std::to_string(std::stoi(evaluate("nagging", "String(n)")) + 3);
    return iterateUntil([&] { return evaluate("nagging", "String(n >= " + more + ")") == "true"; });
  };
  ASSERT_TRUE(gtk_widget_grab_focus(GTK_WIDGET(manager->webView("nagging"))));
  evaluate("nagging", "document.getElementById('field').focus(); ''");
  ASSERT_TRUE(iterateUntil([&] {
    return evaluate("nagging", "String(document.hasFocus()) + document.activeElement.id") ==
           "truefield";
  }));
  ASSERT_TRUE(testing::xdotool({"type", "--delay", "30", "Quill"}));
  ASSERT_TRUE(iterateUntil(
      [&] { return evaluate("nagging", "document.getElementById('field').value") == "Quill"; }));
  ASSERT_TRUE(asksMore());
  EXPECT_FALSE(shownPrintDialog());
  EXPECT_FALSE(manager->pageTools().printDialogOpen());

  ASSERT_TRUE(testing::xdotool({"key", "Return"}));
  EXPECT_TRUE(iterateUntil([] { return shownPrintDialog() != nullptr; }));
  ASSERT_TRUE(cancelDialog());

  ASSERT_TRUE(clickWindow());
  EXPECT_TRUE(iterateUntil([] { return shownPrintDialog() != nullptr; }));
  ASSERT_TRUE(cancelDialog());
  ASSERT_TRUE(asksMore());
  EXPECT_FALSE(shownPrintDialog()) << "the click is spent";
}

// A click lets the page ask for a moment only, not whenever it likes later.
TEST_F(PagePrintTest, AClickCountsOnlyForTheMomentAfterIt) {
  showPage("late",
           "<body style='margin:0'><button style='width:100vw;height:100vh' onclick='"
           "setTimeout(() => { print(); document.title = \"late\"; }, 1500)'>Print</button>"
           "</body>");
  ASSERT_TRUE(clickWindow());
  ASSERT_TRUE(titleArrives("late", "late"));
  EXPECT_FALSE(shownPrintDialog());
  EXPECT_FALSE(manager->pageTools().printDialogOpen());
}

TEST_F(PagePrintTest, PrintInTheDialogPrintsThePageWithTheChosenPrinter) {
  showPage("doc", "<p>a page to print</p>");
  manager->pageTools().print(manager->webView("doc"));
  ASSERT_TRUE(iterateUntil([] { return shownPrintDialog() != nullptr; }));
  auto* dialog = GTK_PRINT_UNIX_DIALOG(shownPrintDialog());
  // As the user would choose them: the file printer, into a file of the test's.
  const std::string pdf = home.home() + "/printed.pdf";
  GObjectPtr<GtkPrintSettings> chosen(gtk_print_settings_new());
  gtk_print_settings_set_printer(chosen.get(), "Print to File");
  gtk_print_settings_set(chosen.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  GObjectPtr<GFile> file(g_file_new_for_path(pdf.c_str()));
  gchar* uri = g_file_get_uri(file.get());
  gtk_print_settings_set(chosen.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  gtk_print_unix_dialog_set_settings(dialog, chosen.get());
  ASSERT_TRUE(iterateUntil([&] {
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    return printer && std::string(gtk_printer_get_name(printer)) == "Print to File";
  }));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  EXPECT_TRUE(iterateUntil([] { return !shownPrintDialog(); }));
  ASSERT_TRUE(iterateUntil([&] {
    return std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0 &&
           testing::readTextFile(pdf).find("%%EOF") != std::string::npos;
  }));
  EXPECT_EQ(testing::readTextFile(pdf).rfind("%PDF", 0), 0u);
}

}  // namespace
}  // namespace quill
