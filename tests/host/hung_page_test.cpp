// A page whose script never returns, on real WebKit: the app hears that it stopped answering,
// and the user can end it, load another page in its tile, or close the tile.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host/awaited_load.h"
#include "host_fixture.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::TestHttpServer;

// The parent of a process, from /proc; 0 when it is gone.
int parentOf(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The name in parentheses may hold spaces: the fields after its closing parenthesis count.
  std::istringstream rest(line.substr(line.rfind(')') + 1));
  char state = 0;
  int parent = 0;
  rest >> state >> parent;
  return parent;
}

// This test's web processes: every descendant whose name says so.
std::set<int> webProcesses() {
  std::set<int> found;
  const int self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind("WebKitWebProces", 0) != 0) continue;
    for (int ancestor = parentOf(pid); ancestor > 1; ancestor = parentOf(ancestor)) {
      if (ancestor == self) {
        found.insert(pid);
        break;
      }
    }
  }
  closedir(proc);
  return found;
}

// Holds the view's script dialogs open as a user still reading them would (WebKit's own would
// show only when no handler takes them), and counts the ends of its web process.
class DialogWatch {
 public:
  explicit DialogWatch(WebKitWebView* view) : view_(view) {
    g_signal_connect(view, "script-dialog", G_CALLBACK(held), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(terminated), this);
  }
  ~DialogWatch() {
    answer(false);
    g_signal_handlers_disconnect_by_data(view_, this);
  }
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;

  std::size_t shown() const { return shown_.size(); }
  WebKitScriptDialogType typeShown(std::size_t index) const { return shown_.at(index); }
  int processEnds() const { return processEnds_; }
  // Closes the open dialogs; `confirmed` is the answer to a question ("Leave" for the leave-page
  // one).
  void answer(bool confirmed) {
    for (WebKitScriptDialog* dialog : std::exchange(open_, {})) {
      const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
      if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM ||
          type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
      webkit_script_dialog_close(dialog);
      webkit_script_dialog_unref(dialog);
    }
  }

 private:
  static gboolean held(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* watch = static_cast<DialogWatch*>(data);
    watch->shown_.push_back(webkit_script_dialog_get_dialog_type(dialog));
    watch->open_.push_back(webkit_script_dialog_ref(dialog));
    return TRUE;
  }
  static void terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    ++static_cast<DialogWatch*>(data)->processEnds_;
  }

  WebKitWebView* view_;
  std::vector<WebKitScriptDialogType> shown_;
  std::vector<WebKitScriptDialog*> open_;
  int processEnds_ = 0;
};

// WebKit waits a few seconds for an answer before it calls a process unresponsive.
constexpr std::chrono::seconds kNoticeDeadline{15};

class HungPageTest : public testing::HostTest {
 protected:
  HungPageTest() {
    server.handle("/spin", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<title>spin</title><script>onload = () => setTimeout(() => { "
                              "for (;;) {} }, 0);</script><p>spinning</p>");
    });
    server.handle("/calm", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "<title>calm</title><p>calm</p>");
    });
    server.handle("/unsaved", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200,
                              "<title>unsaved</title><script>onbeforeunload = (e) => { "
                              "e.preventDefault(); e.returnValue = ''; }; onmousedown = () => "
                              "document.title = 'touched';</script>");
    });
  }

  std::optional<MethodCall> waitForResponsiveness(
      const std::string& tileId, bool responsive, std::size_t from = 0,
      std::chrono::milliseconds timeout = kNoticeDeadline) {
    return waitForEvent(
        [&](const MethodCall& e) {
          return e.method == "pageResponsivenessChanged" &&
                 e.arguments.stringOr("tileId") == tileId && e.arguments["responsive"].isBool() &&
                 e.arguments["responsive"].asBool() == responsive;
        },
        from, timeout);
  }

  bool titleArrives(const std::string& tileId, const std::string& title, std::size_t from = 0) {
    return waitForEvent(
               [&](const MethodCall& e) {
                 return e.method == "titleChanged" && e.arguments.stringOr("tileId") == tileId &&
                        e.arguments.stringOr("title") == title;
               },
               from)
        .has_value();
  }

  // Shows the page and clicks it: WebKit asks whether to leave only a page the user has touched.
  void showTouchedPage(const std::string& tileId, const std::string& path) {
    embed(tileId, server.url(path));
    ASSERT_TRUE(waitForState(tileId, "finish"));
    GtkWidget* view = GTK_WIDGET(manager->webView(tileId));
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_width(view) > 0 && window.is_active(); }));
    ASSERT_TRUE(testing::xdotool({"search", "--onlyvisible", "--name", "quill-host-test",
                                  "mousemove", "--window", "%1", "400", "300", "click", "1"}));
    ASSERT_TRUE(titleArrives(tileId, "touched"));
  }

  // Longer than the probe gives a question before it calls the page hung.
  static constexpr std::chrono::seconds kDialogHeld{8};

  std::size_t errorsOf(const std::string& tileId, std::size_t from = 0) const {
    std::size_t count = 0;
    for (std::size_t i = from; i < events.size(); ++i) {
      if (events[i].method == "navigationError" && events[i].arguments.stringOr("tileId") == tileId)
        ++count;
    }
    return count;
  }
};

TEST_F(HungPageTest, AHungPageIsReportedAndStoppingItShowsItsErrorPage) {
  embed("hung", server.url("/spin"));
  embed("calm", server.url("/calm"));
  ASSERT_TRUE(waitForState("hung", "finish"));
  ASSERT_TRUE(waitForState("calm", "finish"));
  ASSERT_TRUE(waitForResponsiveness("hung", false)) << "the spinning page is noticed";

  const std::size_t mark = events.size();
  EXPECT_TRUE(
      std::holds_alternative<MethodSuccess>(call("stopPage", Value::map({{"tileId", "hung"}}))));
  auto error = waitForEvent(
      [](const MethodCall& e) {
        return e.method == "navigationError" && e.arguments.stringOr("tileId") == "hung";
      },
      mark);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->arguments.stringOr("domain"), "WebProcessTerminated");
  EXPECT_EQ(error->arguments.stringOr("message"),
            "The page was stopped because it was not responding.");
  EXPECT_TRUE(waitForResponsiveness("hung", true, mark)) << "the notice goes with the process";
  // Each view has its own process, even in one profile on one site.
  EXPECT_EQ(evaluate("calm", "document.title"), "calm");
  EXPECT_EQ(errorsOf("calm"), 0u);

  const std::size_t beforeReload = events.size();
  call("reload", Value::map({{"tileId", "hung"}}));
  EXPECT_TRUE(waitForState("hung", "finish", beforeReload)) << "Reload starts a new process";
}

TEST_F(HungPageTest, ClosingAHungTileEndsItsProcessAndNoOther) {
  embed("calm", server.url("/calm"));
  ASSERT_TRUE(waitForState("calm", "finish"));
  const std::set<int> calmProcesses = webProcesses();
  embed("hung", server.url("/spin"));
  ASSERT_TRUE(waitForState("hung", "finish"));
  ASSERT_TRUE(waitForResponsiveness("hung", false));
  std::set<int> hungProcesses;
  for (int pid : webProcesses()) {
    if (!calmProcesses.count(pid)) hungProcesses.insert(pid);
  }
  ASSERT_EQ(hungProcesses.size(), 1u);
  const int hung = *hungProcesses.begin();

  call("disposeWebView", Value::map({{"tileId", "hung"}}));
  // Left to itself, WebKit gives up on a process that ignores the close after about ten seconds.
  EXPECT_TRUE(iterateUntil([&] { return !webProcesses().count(hung); }, std::chrono::seconds(5)));
  EXPECT_EQ(evaluate("calm", "document.title"), "calm");
  EXPECT_EQ(errorsOf("calm"), 0u);
}

TEST_F(HungPageTest, ATileClosedAsItsPageBeginsToSpinLetsItsViewAndProcessGo) {
  // Spins before WebKit or the probe could call it hung, with the probe's first question unread.
  server.handle("/spin-at-once", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200, "<title>spin</title><script>for (;;) {}</script>");
  });
  const std::set<int> before = webProcesses();
  embed("spinner", server.url("/spin-at-once"));
  ASSERT_TRUE(waitForState("spinner", "commit"));
  std::set<int> spinning;
  for (int pid : webProcesses()) {
    if (!before.count(pid)) spinning.insert(pid);
  }
  GWeakRef view;
  g_weak_ref_init(&view, manager->webView("spinner"));

  call("disposeWebView", Value::map({{"tileId", "spinner"}}));
  const auto viewGone = [&] {
    GObject* object = static_cast<GObject*>(g_weak_ref_get(&view));
    if (object) g_object_unref(object);
    return object == nullptr;
  };
  EXPECT_TRUE(iterateUntil(viewGone, std::chrono::seconds(25)))
      << "an unanswered question to the page keeps its view";
  g_weak_ref_clear(&view);
  // WebKit ends a process that ignores the close after about ten seconds.
  EXPECT_TRUE(iterateUntil(
      [&] {
        for (int pid : spinning) {
          if (webProcesses().count(pid)) return false;
        }
        return true;
      },
      std::chrono::seconds(20)));
}

TEST_F(HungPageTest, APageWaitingOnItsAlertIsNotCalledHungAndIsWatchedAgainOnceAnswered) {
  server.handle("/alert", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200,
                            "<title>alert</title><script>onload = () => setTimeout(() => { "
                            "alert('hello'); document.title = 'answered'; }, 0);</script>");
  });
  embed("alert", server.url("/alert"));
  DialogWatch dialogs(manager->webView("alert"));
  ASSERT_TRUE(iterateUntil([&] { return dialogs.shown() == 1; }))
      << "the dialog goes on to WebKit's handlers";
  EXPECT_FALSE(waitForResponsiveness("alert", false, 0, kDialogHeld));

  const std::size_t mark = events.size();
  dialogs.answer(true);
  ASSERT_TRUE(titleArrives("alert", "answered", mark));
  // Its answer after the dialog ends the pardon: a page that hangs later is still noticed.
  manager->executeJS("alert", "setTimeout(() => { for (;;) {} }, 0)");
  EXPECT_TRUE(waitForResponsiveness("alert", false, mark));
  call("stopPage", Value::map({{"tileId", "alert"}}));
  EXPECT_EQ(dialogs.processEnds(), 1) << "only Stop ended it";
}

// A page with unsaved changes asks whether to leave before a typed address loads; the load waits
// on the user's answer, never on a new process.
TEST_F(HungPageTest, TheLeavePageQuestionHoldsATypedAddressUntilTheUserAnswers) {
  struct Answer {
    const char* name;
    bool leave;
  };
  for (const Answer& answer : {Answer{"Leave", true}, Answer{"Stay", false}}) {
    SCOPED_TRACE(answer.name);
    const std::string tileId = std::string("unsaved-") + answer.name;
    showTouchedPage(tileId, "/unsaved");
    if (HasFatalFailure()) return;
    {
      DialogWatch dialogs(manager->webView(tileId));
      const int requests = server.requestCount("/calm");
      const std::size_t mark = events.size();
      call("navigate", Value::map({{"tileId", tileId}, {"url", server.url("/calm")}}));
      // The browser asks it in its own words.
      ASSERT_TRUE(iterateUntil([&] { return manager->leavePage().window() != nullptr; }));
      EXPECT_EQ(dialogs.shown(), 0u);
      EXPECT_FALSE(waitForResponsiveness(tileId, false, mark, kDialogHeld));
      EXPECT_EQ(server.requestCount("/calm"), requests) << "nothing loaded behind the question";

      manager->leavePage().answer(answer.leave);
      if (answer.leave) {
        EXPECT_TRUE(waitForState(tileId, "finish", mark));
        EXPECT_EQ(server.requestCount("/calm"), requests + 1);
      } else {
        EXPECT_EQ(evaluate(tileId, "location.pathname"), "/unsaved");
        EXPECT_EQ(server.requestCount("/calm"), requests);
      }
      EXPECT_EQ(errorsOf(tileId, mark), 0u);
      EXPECT_EQ(dialogs.processEnds(), 0);
    }
    call("disposeWebView", Value::map({{"tileId", tileId}}));
  }
}

// A jump within the page never starts a load: when the page hangs on its own later, it is
// reported as hung and stays, instead of being ended and loaded again unasked.
TEST_F(HungPageTest, AJumpWithinThePageIsNotLoadedAgainWhenThePageHangsLater) {
  embed("jump", server.url("/calm"));
  ASSERT_TRUE(waitForState("jump", "finish"));
  DialogWatch watch(manager->webView("jump"));
  const int requests = server.requestCount("/calm");
  const std::size_t mark = events.size();
  call("navigate", Value::map({{"tileId", "jump"}, {"url", server.url("/calm#part")}}));
  ASSERT_TRUE(waitForEvent(
      [&](const MethodCall& e) {
        return e.method == "navigationEvent" && e.arguments.stringOr("tileId") == "jump" &&
               e.arguments.stringOr("state") == "urlChanged" &&
               e.arguments.stringOr("url") == server.url("/calm#part");
      },
      mark));
  manager->executeJS("jump", "setTimeout(() => { for (;;) {} }, 0)");
  EXPECT_TRUE(waitForResponsiveness("jump", false, mark));
  EXPECT_EQ(server.requestCount("/calm"), requests);
  EXPECT_EQ(watch.processEnds(), 0);
  call("stopPage", Value::map({{"tileId", "jump"}}));
}

// A page that answers is closed, not ended: its unload handlers still run.
TEST_F(HungPageTest, ClosingAHealthyTileLetsItsPageRunItsUnloadHandlers) {
  server.handle("/goodbye", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200,
                            "<title>goodbye</title><script>addEventListener('pagehide', () => "
                            "navigator.sendBeacon('/beacon', 'bye'));</script>");
  });
  server.handle("/beacon", [](SoupServerMessage* m) { TestHttpServer::respond(m, 204, ""); });
  embed("goodbye", server.url("/goodbye"));
  ASSERT_TRUE(waitForState("goodbye", "finish"));
  call("disposeWebView", Value::map({{"tileId", "goodbye"}}));
  EXPECT_TRUE(iterateUntil([&] { return server.requestCount("/beacon") == 1; }));
}

// The request's own time-out (a minute) is never what ends the wait.
struct LoadInHungTile {
  const char* name;
  const char* method;
  const char* path;
  bool waitForNotice;
};

TEST_F(HungPageTest, ALoadAskedForInAHungTileStartsInANewProcess) {
  const LoadInHungTile cases[] = {
      {"a typed address once the hang is known", "navigate", "/calm", true},
      {"Reload once the hang is known", "reload", "/spin", true},
      {"a typed address before anyone noticed", "navigate", "/calm", false},
      {"Reload before anyone noticed", "reload", "/spin", false},
  };
  for (const LoadInHungTile& load : cases) {
    SCOPED_TRACE(load.name);
    const std::string tileId =
        std::string("hung-") + load.method + (load.waitForNotice ? "-known" : "");
    embed(tileId, server.url("/spin"));
    ASSERT_TRUE(waitForState(tileId, "finish"));
    if (load.waitForNotice) {
      ASSERT_TRUE(waitForResponsiveness(tileId, false));
    }
    const int requests = server.requestCount(load.path);
    const std::size_t mark = events.size();
    Value arguments = Value::map({{"tileId", tileId}});
    if (std::string(load.method) == "navigate") arguments.set("url", server.url(load.path));
    call(load.method, std::move(arguments));
    auto finished = waitForEvent(
        [&](const MethodCall& e) {
          return e.method == "navigationEvent" && e.arguments.stringOr("tileId") == tileId &&
                 e.arguments.stringOr("state") == "finish" &&
                 e.arguments.stringOr("url") == server.url(load.path);
        },
        mark);
    EXPECT_TRUE(finished);
    EXPECT_EQ(server.requestCount(load.path), requests + 1);
    EXPECT_EQ(errorsOf(tileId, mark), 0u) << "ending the hung process is no failure of the load";
    call("disposeWebView", Value::map({{"tileId", tileId}}));
  }
}

TEST(AwaitedLoad, AnAddressIsAwaitedOnlyForAMomentAfterItWasAskedFor) {
  constexpr std::int64_t second = 1'000'000;
  AwaitedLoad awaited;
  EXPECT_EQ(awaited.pending(0), "");
  awaited.expect("http://a/", 100 * second);
  EXPECT_EQ(awaited.pending(109 * second), "http://a/");
  EXPECT_EQ(awaited.pending(111 * second), "") << "too old to be what the user waits for";
  awaited.expect("http://b/", 200 * second);
  EXPECT_EQ(awaited.pending(201 * second), "http://b/") << "a new request counts afresh";
  awaited.clear();
  EXPECT_EQ(awaited.pending(201 * second), "");
}

}  // namespace
}  // namespace quill
