// Drops onto a tile, made with real pointer motion from one real view onto another.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::TestHttpServer;
using testing::xdotool;

class PageDropTest : public testing::HostTest {
 protected:
  PageDropTest() {
    expectSessionKeptByEngineDrag();
    log.setEnabled(true);
    log.setSink([this](std::string_view line) {
      if (line.find("refused a drop") != std::string_view::npos) ++refusals;
    });
    server.handle("/target", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<body style='margin:0'><div style='height:50vh'>target</div>"
                              "<textarea id=t style='width:100vw;height:50vh'></textarea></body>");
    });
    server.handle("/landed",
                  [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "<p>landed</p>"); });
  }

  // The left tile's page offers `data` (a script's object literal of format and value) as
  // what is dragged from it; the right tile has a text field in its lower half.
  void showTiles(const std::string& source, const std::string& target, const std::string& data) {
    server.handle("/" + source, [data](SoupServerMessage* m) {
      TestHttpServer::respond(
          m, 200,
          "<body style='margin:0'><div draggable=true style='width:100vw;height:100vh'"
          " ondragstart=\"const d = " +
              data +
              "; for (const k in d) event.dataTransfer.setData(k, d[k])\" ondragend='window.ended "
              "= 1'>drag me</div></body>");
    });
    embed(source, server.url("/" + source));
    embed(target, server.url("/target"));
    ASSERT_TRUE(waitForState(source, "finish"));
    ASSERT_TRUE(waitForState(target, "finish"));
    ASSERT_TRUE(iterateUntil([&] {
      return gtk_widget_get_width(GTK_WIDGET(manager->webView(target))) > 0 && window.is_active();
    }));
  }

  void removeTiles() {
    while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
  }

  static bool pointerTo(int x, int y) {
    return xdotool({"search", "--onlyvisible", "--name", "quill-host-test", "mousemove", "--window",
                    "%1", std::to_string(x), std::to_string(y)});
  }

  // Lets the window take in the input so far, as a hand moving the pointer would.
  static void settle() {
    bool passed = false;
    g_timeout_add_once(
        30, [](gpointer d) { *static_cast<bool*>(d) = true; }, &passed);
    iterateUntil([&] { return passed; });
  }

  // Presses in the left tile, moves with the button held onto the right tile and lets go at
  // (x, y) of the window.
  static void dragOnto(int x, int y) {
    ASSERT_TRUE(pointerTo(200, 300));
    settle();
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    constexpr int kSteps = 12;
    for (int step = 1; step <= kSteps; ++step) {
      ASSERT_TRUE(pointerTo(200 + (x - 200) * step / kSteps, 300 + (y - 300) * step / kSteps));
      settle();
    }
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
  }

  int refusals = 0;
};

TEST_F(PageDropTest, APageDragNavigatesAnotherTileOnlyToAWebPage) {
  struct Case {
    const char* what;
    std::string data;
    bool lands;
  };
  const std::string landed = server.url("/landed");
  const Case cases[] = {
      {"a script link", "{'text/uri-list': 'javascript:window.ran=1;void 0'}", false},
      {"a script link with its text",
       "{'text/uri-list': 'javascript:window.ran=1;void 0', 'text/plain': 'javascript:1'}", false},
      {"a data address", "{'text/uri-list': 'data:text/html,<p>data</p>'}", false},
      {"a local file", "{'text/uri-list': 'file:///etc/passwd'}", false},
      {"a web page", "{'text/uri-list': '" + landed + "'}", true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = "source" + std::to_string(round);
    const std::string target = "target" + std::to_string(round++);
    showTiles(source, target, c.data);
    const std::size_t mark = events.size();
    const int refusedBefore = refusals;
    dragOnto(600, 150);
    ASSERT_TRUE(iterateUntil([&] { return evaluate(source, "String(window.ended)") == "1"; }))
        << "the drag ends";
    if (c.lands) {
      EXPECT_TRUE(waitForState(target, "finish", mark));
      EXPECT_EQ(evaluate(target, "location.href"), landed);
    } else {
      ASSERT_TRUE(iterateUntil([&] { return refusals > refusedBefore; }));
      // The right tile still answers, at its own page, untouched.
      EXPECT_EQ(evaluate(target, "String(window.ran) + ' ' + location.href"),
                "undefined " + server.url("/target"));
      EXPECT_TRUE(statesOf(target, mark).empty());
    }
    removeTiles();
  }
}

TEST_F(PageDropTest, TextDroppedIntoAFieldStillArrives) {
  showTiles("source", "target", "{'text/plain': 'dropped words'}");
  dragOnto(600, 450);
  EXPECT_TRUE(iterateUntil(
      [&] { return evaluate("target", "document.getElementById('t').value") == "dropped words"; }));
}

}  // namespace
}  // namespace quill
