// A page's dialogs never take the keyboard from the tile the user is in: a background tile's
// dialog waits in its tile and shows once the user goes there, on real WebKit views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/leave_page_question.h"
#include "host_fixture.h"
#include "widget_search.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::TestHttpServer;

// What reaches the handlers after the host's: script dialogs are held open as a user still
// reading them would; choosers are cancelled once seen.
class RaisedDialogs {
 public:
  explicit RaisedDialogs(WebKitWebView* view) : view_(view) {
    g_signal_connect(view, "script-dialog", G_CALLBACK(scriptDialog), this);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(fileChooser), this);
    g_signal_connect(view, "run-color-chooser", G_CALLBACK(colourChooser), this);
  }
  ~RaisedDialogs() {
    answer();
    g_signal_handlers_disconnect_by_data(view_, this);
  }
  RaisedDialogs(const RaisedDialogs&) = delete;
  RaisedDialogs& operator=(const RaisedDialogs&) = delete;

  const std::vector<std::string>& seen() const { return seen_; }
  void answer() {
    for (WebKitScriptDialog* dialog : std::exchange(open_, {})) {
      webkit_script_dialog_close(dialog);
      webkit_script_dialog_unref(dialog);
    }
  }

 private:
  static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* self = static_cast<RaisedDialogs*>(data);
    self->seen_.push_back("script");
    self->open_.push_back(webkit_script_dialog_ref(dialog));
    return TRUE;
  }
  static gboolean fileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
    static_cast<RaisedDialogs*>(data)->seen_.push_back("file");
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }
  static gboolean colourChooser(WebKitWebView*, WebKitColorChooserRequest* request, gpointer data) {
    static_cast<RaisedDialogs*>(data)->seen_.push_back("colour");
    webkit_color_chooser_request_cancel(request);
    return TRUE;
  }

  WebKitWebView* view_;
  std::vector<std::string> seen_;
  std::vector<WebKitScriptDialog*> open_;
};

class PageDialogTest : public testing::HostTest {
 protected:
  PageDialogTest() {
    server.handle("/form", [](SoupServerMessage* m) {
      TestHttpServer::respond(
          m, 200,
          "<title>form</title><form onsubmit=\"document.title = 'sent ' + f.value; return "
          "false\"><input id=f autofocus style='width:90%;font-size:30px'></form>");
    });
    server.handle("/unsaved", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<title>unsaved</title><script>onbeforeunload = (e) => { "
                              "e.preventDefault(); return e.returnValue = 'Stay: your account is "
                              "being verified'; }; onmousedown = () => document.title = "
                              "'touched';</script>");
    });
    server.handle("/calm", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "<title>calm</title>");
    });
    server.handle("/asks", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<title>asks</title><input type=file id=file>"
                              "<input type=color id=colour>");
    });
  }

  // Both tiles side by side, loaded; the user is in the first.
  void showTiles(const std::string& userPath) {
    embed("user", server.url(userPath));
    embed("other", server.url("/asks"));
    ASSERT_TRUE(waitForState("user", "finish"));
    ASSERT_TRUE(waitForState("other", "finish"));
    call("setActiveTile", Value::map({{"tileId", "user"}}));
  }

  bool dialogWaiting(const std::string& tileId, bool waiting, std::size_t from = 0) {
    return waitForEvent(
               [&](const MethodCall& e) {
                 return e.method == "pageDialogWaiting" &&
                        e.arguments.stringOr("tileId") == tileId &&
                        e.arguments["waiting"].isBool() &&
                        e.arguments["waiting"].asBool() == waiting;
               },
               from)
        .has_value();
  }

  bool titleArrives(const std::string& tileId, const std::string& title) {
    return waitForEvent([&](const MethodCall& e) {
             return e.method == "titleChanged" && e.arguments.stringOr("tileId") == tileId &&
                    e.arguments.stringOr("title") == title;
           })
        .has_value();
  }

  // A real click at the point of this test's window, which has the focus: a window of an
  // earlier test may still be on its way out under the same title.
  static bool clickInWindow(int x, int y) {
    return testing::xdotool({"getwindowfocus", "mousemove", "--window", "%1", std::to_string(x),
                             std::to_string(y), "click", "1"});
  }

  std::size_t waitingReports() const {
    std::size_t count = 0;
    for (const MethodCall& e : events) count += e.method == "pageDialogWaiting";
    return count;
  }
};

struct RaisedDialog {
  const char* name;
  const char* script;
  const char* seenAs;
};

TEST_F(PageDialogTest, ABackgroundTilesDialogWaitsUntilTheUserGoesToItsTile) {
  const RaisedDialog cases[] = {
      {"alert", "setTimeout(() => { alert('hi'); document.title = 'alert done'; }, 0)", "script"},
      {"confirm", "setTimeout(() => { confirm('ok?'); document.title = 'confirm done'; }, 0)",
       "script"},
      {"prompt", "setTimeout(() => { prompt('name?'); document.title = 'prompt done'; }, 0)",
       "script"},
      {"file chooser", "document.getElementById('file').click()", "file"},
      {"colour chooser", "document.getElementById('colour').click()", "colour"},
  };
  showTiles("/form");
  if (HasFatalFailure()) return;
  RaisedDialogs raised(manager->webView("other"));
  for (const RaisedDialog& dialog : cases) {
    SCOPED_TRACE(dialog.name);
    call("setActiveTile", Value::map({{"tileId", "user"}}));
    const std::size_t seenBefore = raised.seen().size();
    const std::size_t mark = events.size();
    manager->executeJS("other", dialog.script);
    ASSERT_TRUE(dialogWaiting("other", true, mark)) << "the tile shows that its page waits";
    EXPECT_EQ(raised.seen().size(), seenBefore) << "nothing was shown";

    call("setActiveTile", Value::map({{"tileId", "other"}}));
    ASSERT_TRUE(iterateUntil([&] { return raised.seen().size() == seenBefore + 1; }));
    EXPECT_EQ(raised.seen().back(), dialog.seenAs);
    EXPECT_TRUE(dialogWaiting("other", false, mark));
    raised.answer();
    if (std::string(dialog.seenAs) == "script") {
      EXPECT_TRUE(titleArrives("other", std::string(dialog.name) + " done"));
    }
  }
}

TEST_F(PageDialogTest, TheActiveTilesDialogShowsAtOnce) {
  showTiles("/asks");
  if (HasFatalFailure()) return;
  RaisedDialogs raised(manager->webView("user"));
  manager->executeJS("user", "setTimeout(() => { prompt('name?'); }, 0)");
  ASSERT_TRUE(iterateUntil([&] { return raised.seen().size() == 1; }));
  raised.answer();
  manager->executeJS("user", "document.getElementById('file').click()");
  ASSERT_TRUE(iterateUntil([&] { return raised.seen().size() == 2; }));
  EXPECT_EQ(raised.seen(), (std::vector<std::string>{"script", "file"}));
  EXPECT_EQ(waitingReports(), 0u);
}

// A page waiting on its held dialog is not hung; closed meanwhile, it takes its dialog along
// and its tile no longer waits.
TEST_F(PageDialogTest, APageWaitingOnAHeldDialogIsNotHungAndTheDialogGoesWithItsTile) {
  showTiles("/form");
  if (HasFatalFailure()) return;
  manager->executeJS("other", "setTimeout(() => prompt('name?'), 0)");
  ASSERT_TRUE(dialogWaiting("other", true));
  // Longer than the hang probe gives an unanswered question.
  EXPECT_FALSE(
      waitForEvent([](const MethodCall& e) { return e.method == "pageResponsivenessChanged"; }, 0,
                   std::chrono::seconds(8)));
  const std::size_t mark = events.size();
  call("disposeWebView", Value::map({{"tileId", "other"}}));
  EXPECT_TRUE(dialogWaiting("other", false, mark));
}

// Real X keys: what the user types into a form while another tile calls prompt(), Enter
// included, stays in the form; the prompt takes the keys once the user goes to its tile.
TEST_F(PageDialogTest, KeysTypedInOneTileStayThereWhileAnotherTilePrompts) {
  showTiles("/form");
  if (HasFatalFailure()) return;
  GtkWidget* userView = GTK_WIDGET(manager->webView("user"));
  ASSERT_TRUE(
      iterateUntil([&] { return gtk_widget_get_width(userView) > 0 && window.is_active(); }));
  // Into the form's field, on the left half of the window.
  ASSERT_TRUE(clickInWindow(150, 40));
  ASSERT_TRUE(iterateUntil([&] { return gtk_widget_has_focus(userView); }));
  const std::size_t mark = events.size();
  manager->executeJS("other",
                     "setTimeout(() => { document.title = 'got ' + prompt('secret?'); }, 0)");
  // Held in its tile, or shown and taking the focus.
  ASSERT_TRUE(iterateUntil([&] {
    for (std::size_t i = mark; i < events.size(); ++i) {
      if (events[i].method == "pageDialogWaiting") return true;
    }
    return !gtk_widget_has_focus(userView);
  }));

  ASSERT_TRUE(testing::xdotool({"type", "--delay", "20", "hunter2"}));
  ASSERT_TRUE(testing::xdotool({"key", "Return"}));
  EXPECT_TRUE(titleArrives("user", "sent hunter2"));

  call("setActiveTile", Value::map({{"tileId", "other"}}));
  ASSERT_TRUE(dialogWaiting("other", false));
  // WebKit's own prompt, in its tile, now has the keys.
  ASSERT_TRUE(iterateUntil([&] { return !gtk_widget_has_focus(userView); }));
  ASSERT_TRUE(testing::xdotool({"type", "--delay", "20", "mine"}));
  ASSERT_TRUE(testing::xdotool({"key", "Return"}));
  EXPECT_TRUE(titleArrives("other", "got mine"));
}

// The leave-page question is the browser's own: the page's text is nowhere in it. Enter stays
// (a page cannot have the user leave by a key typed on); Leave loads the address.
TEST_F(PageDialogTest, TheLeavePageQuestionSpeaksOnlyTheBrowsersWords) {
  embed("user", server.url("/form"));
  embed("other", server.url("/unsaved"));
  ASSERT_TRUE(waitForState("other", "finish"));
  GtkWidget* otherView = GTK_WIDGET(manager->webView("other"));
  ASSERT_TRUE(
      iterateUntil([&] { return gtk_widget_get_width(otherView) > 0 && window.is_active(); }));
  // WebKit asks only for a page the user has touched.
  ASSERT_TRUE(clickInWindow(600, 300));
  ASSERT_TRUE(titleArrives("other", "touched"));
  call("setActiveTile", Value::map({{"tileId", "user"}}));

  LeavePageQuestion& question = manager->leavePage();
  const std::size_t mark = events.size();
  call("navigate", Value::map({{"tileId", "other"}, {"url", server.url("/calm")}}));
  ASSERT_TRUE(dialogWaiting("other", true, mark)) << "asked in a tile the user is not in";
  EXPECT_EQ(question.window(), nullptr);

  call("setActiveTile", Value::map({{"tileId", "other"}}));
  ASSERT_TRUE(iterateUntil([&] { return question.window() && question.window()->is_active(); }));
  Gtk::Window& asked = *question.window();
  EXPECT_TRUE(testing::findLabel(asked, LeavePageQuestion::kTitle));
  EXPECT_TRUE(testing::findLabel(asked, LeavePageQuestion::kText));
  EXPECT_FALSE(testing::findWidget(asked, [](Gtk::Widget& widget) {
    auto* label = dynamic_cast<Gtk::Label*>(&widget);
    return label && std::string(label->get_text()).find("verified") != std::string::npos;
  })) << "the page's words";
  EXPECT_EQ(std::string(asked.get_title()), LeavePageQuestion::kTitle);

  ASSERT_TRUE(testing::xdotool({"key", "Return"}));
  ASSERT_TRUE(iterateUntil([&] { return question.window() == nullptr; }));
  EXPECT_EQ(evaluate("other", "location.pathname"), "/unsaved");

  const std::size_t again = events.size();
  call("navigate", Value::map({{"tileId", "other"}, {"url", server.url("/calm")}}));
  ASSERT_TRUE(iterateUntil([&] { return question.window() != nullptr; }));
  Gtk::Button* leave = testing::findShownButton(*question.window(), LeavePageQuestion::kLeave);
  ASSERT_TRUE(leave);
  leave->activate();
  EXPECT_TRUE(waitForState("other", "finish", again));
  EXPECT_EQ(evaluate("other", "location.pathname"), "/calm");
}

}  // namespace
}  // namespace quill
