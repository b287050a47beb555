// A page's menu in German on a real WebKit view: the engine's own entries come in the engine's
// translation, and the entries Quill puts in come in Quill's.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"
#include "in_language.h"
#include "widget_search.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::TestHttpServer;

class PageMenuLanguageTest : public testing::InLanguage, public testing::HostTest {
 protected:
  // Before the host starts its web processes, which take the language they start in.
  PageMenuLanguageTest() : InLanguage("de_DE.UTF-8", nullptr) {}
};

TEST_F(PageMenuLanguageTest, ALinksMenuSpeaksGermanInTheEnginesEntriesAndInQuills) {
  ASSERT_TRUE(taken());
  server.handle("/links", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200,
                            "<body style='margin:0'><a href='/target' "
                            "style='display:block;height:50vh'>link</a></body>");
  });
  embed("links", server.url("/links"));
  ASSERT_TRUE(waitForState("links", "finish"));
  GtkWidget* page = GTK_WIDGET(manager->webView("links"));
  ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_width(page) > 0 && window.is_active(); }));
  ASSERT_TRUE(testing::xdotool({"search", "--onlyvisible", "--name", "quill-host-test", "mousemove",
                                "--window", "%1", "400", "100"}));
  ASSERT_TRUE(testing::xdotool({"click", "3"}));

  Gtk::Widget& view = *Glib::wrap(page);
  ASSERT_TRUE(
      iterateUntil([&] { return testing::findLabel(view, "Link in neuer Kachel öffnen"); }));
  EXPECT_TRUE(testing::findLabel(view, "Link speichern unter …"));
  EXPECT_TRUE(testing::findLabel(view, "Verweis öffnen"))
      << "the engine's own entry, translated in its web process, which sees only the machine's "
         "own locales (scripts/install-deps makes de_DE.UTF-8)";
  EXPECT_FALSE(testing::findLabel(view, "Open Link in New Tile"));
}

}  // namespace
}  // namespace quill
