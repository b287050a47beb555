#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "base/channel/webview_calls.h"
#include "host/display_loss_watch.h"
#include "host/host_window.h"
#include "host/tile_login_prompter.h"
#include "host/transient_dialogs.h"
#include "host_fixture.h"
#include "log_capture.h"
#include "shown_print_dialog.h"
#include "views/platform_view_registry.h"
#include "virtual_event_loop.h"
#include "window_clicks.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::iterateUntil;
using testing::shownPrintDialog;

bool logged(const testing::LogCapture& log, const std::string& line) {
  return std::ranges::find(log.lines(), line) != log.lines().end();
}

class HostWindowTest : public HostTest {
 protected:
  HostWindowTest() {
    hostWindow = std::make_unique<HostWindow>(channel.hostEnd(), *manager, views, files);
    hostWindow->present();
    EXPECT_TRUE(iterateUntil([&] { return hostWindow->get_mapped(); }));
  }
  ~HostWindowTest() override {
    if (hostWindow) hostWindow->destroy();
  }

  PlatformViewRegistry views;
  FileQueue files{threadPoolRunner()};
  // Declared last and so released first, before the registry and the file queue it was given.
  std::unique_ptr<HostWindow> hostWindow;
};

TEST_F(HostWindowTest, SetsUpTheChannelAndReportsFullScreenChanges) {
  ASSERT_TRUE(waitForEvent([](const MethodCall& e) { return e.method == "nativePing"; }));
  EXPECT_EQ(events.front().method, "nativePing");
  EXPECT_EQ(events.front().arguments, Value::map({{"ok", true}}));
  hostWindow->fullscreen();
  auto entered = waitForEvent([](const MethodCall& e) { return e.method == "fullScreenChanged"; });
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->arguments, Value::map({{"isFullScreen", true}}));
  // The report of entering is already in the list. Without the mark the later wait would find that
  // one, with true, instead of the report of leaving.
  const std::size_t mark = events.size();
  call("toggleMaximize", Value::map({{"tileId", ""}}));
  // A fixed time only to show that the window manager is not asked to maximize.
  iterateUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(hostWindow->is_maximized()) << "nothing in full screen";
  hostWindow->unfullscreen();
  auto left =
      waitForEvent([](const MethodCall& e) { return e.method == "fullScreenChanged"; }, mark);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->arguments, Value::map({{"isFullScreen", false}}));
}

TEST_F(HostWindowTest, ToggleMaximizeZoomsAndRestoresAndTheSizeIsSaved) {
  call("toggleMaximize", Value::map({{"tileId", ""}}));
  ASSERT_TRUE(iterateUntil([&] { return hostWindow->is_maximized(); }));
  call("toggleMaximize", Value::map({{"tileId", ""}}));
  ASSERT_TRUE(iterateUntil([&] { return !hostWindow->is_maximized(); }));
  hostWindow->set_default_size(900, 640);
  // A Task that arrives in the callback is kept here, outside it, so that the loop can be run
  // until it is ready.
  std::optional<Task<void>> saving;
  hostWindow->setExitRequest(
      [&](Task<void> windowStateSaved) { saving = std::move(windowStateSaved); });
  hostWindow->requestExit();
  // No loop turn lies between, so the exit request has to be made within requestExit() itself.
  ASSERT_TRUE(saving);
  // Written away from the loop: the exit waits for it.
  ASSERT_TRUE(iterateUntil([&] { return saving->isReady(); }));
  saving->get();
  const WindowState saved = WindowState::load();
  EXPECT_EQ(saved.width, 900);
  EXPECT_EQ(saved.height, 640);
  EXPECT_FALSE(saved.maximized);
  EXPECT_TRUE(std::filesystem::exists(WindowState::path()));
}

TEST_F(HostWindowTest, EmbeddedViewsComeFromTheRegisteredFactory) {
  server.handle("/v",
                [](SoupServerMessage* m) { testing::TestHttpServer::respond(m, 200, "<p>v</p>"); });
  Gtk::Widget* widget = views.create("browser/webview_view", {"e", server.url("/v"), ProfileId(3)});
  ASSERT_TRUE(widget);
  EXPECT_TRUE(manager->webView("e"));
  EXPECT_EQ(manager->profileIdOf(manager->webView("e")), ProfileId(3));
  EXPECT_TRUE(waitForState("e", "finish"));
  EXPECT_FALSE(views.create("browser/other", {}));
  g_object_ref_sink(widget->gobj());
  g_object_unref(widget->gobj());
}

// A print dialog open over the window keeps neither Control+Q nor closing the window from
// quitting: the dialog goes first, as cancelled.
TEST_F(HostWindowTest, QuittingWorksWithThePrintDialogOpenAndCancelsIt) {
  server.handle("/doc", [](SoupServerMessage* m) {
    testing::TestHttpServer::respond(m, 200, "<p>document</p>");
  });
  const std::vector<std::pair<const char*, std::function<void(HostWindow&)>>> ways = {
      {"Control+Q in the dialog",
       [](HostWindow&) {
         ASSERT_TRUE(testing::xdotool({"key", "ctrl+q"}));
       }},
      {"closing the window", [](HostWindow& window) { window.close(); }},
      {"a termination signal", [](HostWindow& window) { window.requestExit(); }},
  };
  int n = 0;
  for (const auto& [what, quit] : ways) {
    SCOPED_TRACE(what);
    const std::string tileId = "doc" + std::to_string(++n);
    if (n > 1) {
      hostWindow->destroy();
      hostWindow.reset();  // before the next one takes over the channel
      rebuildHost();       // a host that has quit prints no more
      hostWindow = std::make_unique<HostWindow>(channel.hostEnd(), *manager, views, files);
      hostWindow->present();
      ASSERT_TRUE(iterateUntil([&] { return hostWindow->get_mapped(); }));
    }
    bool exitAsked = false;
    hostWindow->setExitRequest([&](Task<void>) { exitAsked = true; });
    WebViewContainer* container =
        manager->createContainer(tileId, server.url("/doc"), ProfileId(1));
    hostWindow->setContent(*container);
    ASSERT_TRUE(waitForState(tileId, "finish"));
    call("printPage", Value::map({{"tileId", tileId}}));
    ASSERT_TRUE(iterateUntil([] {
      GtkWindow* dialog = shownPrintDialog();
      return dialog && gtk_window_is_active(dialog);
    }));
    quit(*hostWindow);
    EXPECT_TRUE(iterateUntil([&] { return exitAsked; }));
    EXPECT_TRUE(iterateUntil([] { return !shownPrintDialog(); }));
    EXPECT_FALSE(manager->pageTools().printDialogOpen());
    call("disposeWebView", Value::map({{"tileId", tileId}}));
  }
}

// The dialog goes with its window, as the program's teardown takes the window first: the tile
// that goes after it finds no dialog left to close.
TEST_F(HostWindowTest, ThePrintDialogGoesWithItsWindow) {
  server.handle("/doc", [](SoupServerMessage* m) {
    testing::TestHttpServer::respond(m, 200, "<p>document</p>");
  });
  WebViewContainer* container = manager->createContainer("doc", server.url("/doc"), ProfileId(1));
  hostWindow->setContent(*container);
  ASSERT_TRUE(waitForState("doc", "finish"));
  call("printPage", Value::map({{"tileId", "doc"}}));
  ASSERT_TRUE(iterateUntil([] { return shownPrintDialog() != nullptr; }));
  hostWindow->destroy();
  hostWindow.reset();
  EXPECT_TRUE(iterateUntil([] { return !shownPrintDialog(); }));
  EXPECT_FALSE(manager->pageTools().printDialogOpen());
  call("disposeWebView", Value::map({{"tileId", "doc"}}));
  hostWindow = std::make_unique<HostWindow>(channel.hostEnd(), *manager, views, files);
}

// While the files are saved on the way out, neither a page after a click nor the app opens the
// print dialog: nothing would close it again before the window goes.
TEST_F(HostWindowTest, OnceQuittingHasBegunNothingOpensThePrintDialog) {
  server.handle("/doc", [](SoupServerMessage* m) {
    testing::TestHttpServer::respond(m, 200, "<p>document</p>");
  });
  WebViewContainer* container = manager->createContainer("doc", server.url("/doc"), ProfileId(1));
  hostWindow->setContent(*container);
  ASSERT_TRUE(waitForState("doc", "finish"));
  bool exitAsked = false;
  hostWindow->setExitRequest([&](Task<void>) { exitAsked = true; });
  hostWindow->requestExit();
  ASSERT_TRUE(exitAsked);

  call("printPage", Value::map({{"tileId", "doc"}}));
  EXPECT_FALSE(manager->pageTools().printDialogOpen()) << "the app's print";
  manager->pageTools().userClicked(manager->webView("doc"));
  // print() returns once the request has been answered.
  EXPECT_EQ(evaluate("doc", "print(), 'asked'"), "asked");
  EXPECT_FALSE(manager->pageTools().printDialogOpen()) << "the page's print after a click";
  EXPECT_FALSE(shownPrintDialog());
  call("disposeWebView", Value::map({{"tileId", "doc"}}));
}

// Control+Q in a dialog runs the whole quit; when that fails, the log says so and the program
// runs on.
// At exit the app's last answers (a permission prompt denied as its tile goes) may still be on
// their way when the window, and the dispatcher it owns, go: they are answered as unavailable.
TEST_F(HostWindowTest, ACallOnItsWayWhenTheWindowGoesIsAnsweredAsUnavailable) {
  std::optional<Bytes> reply;
  channel.appEnd().sendMessage(
      MethodCodec::encodeMethodCall(
          {AnswerPermissionArguments::kMethod,
           AnswerPermissionArguments{"gone", std::int64_t{7}, false}.encode()}),
      [&](Bytes bytes) { reply = std::move(bytes); });
  hostWindow->destroy();
  hostWindow.reset();
  ASSERT_TRUE(iterateUntil([&] { return reply.has_value(); }));
  const MethodResponse response = MethodCodec::decodeResponse(*reply);
  ASSERT_TRUE(std::holds_alternative<MethodFailure>(response));
  EXPECT_EQ(std::get<MethodFailure>(response).code, "channel_unavailable");
}

TEST(TransientDialogs, AQuitFromADialogThatFailsIsLoggedAndTheProgramRunsOn) {
  testing::LogCapture log;
  Gtk::Window main;
  main.present();
  int quits = 0;
  TransientDialogs dialogs(main.gobj(), [&] {
    ++quits;
    throw std::runtime_error("the disk is full");
  });
  Gtk::Window dialog;
  dialog.set_transient_for(main);
  dialog.present();
  ASSERT_TRUE(iterateUntil([&] { return dialog.is_active(); }));
  ASSERT_TRUE(testing::xdotool({"key", "ctrl+q"}));
  ASSERT_TRUE(iterateUntil([&] { return quits == 1; }));
  EXPECT_TRUE(logged(log, "Quitting from a dialog failed: the disk is full"));
  dialog.destroy();
  main.destroy();
}

// A connection of the test's own goes away as a logout takes the display: the watch tells once,
// on the loop, and a failure of what that sets off is logged rather than ending the program.
TEST(DisplayLossWatch, TellsOnceWhenTheDisplayGoesAndLogsAFailureOfTheSaving) {
  testing::LogCapture log;
  const Glib::RefPtr<Gdk::Display> display =
      Gdk::Display::open(Gdk::Display::get_default()->get_name());
  ASSERT_TRUE(display);
  int told = 0;
  {
    DisplayLossWatch watch(display, [&] {
      ++told;
      throw std::runtime_error("no room to save");
    });
    display->close();
    ASSERT_TRUE(iterateUntil([&] { return told > 0; }));
    EXPECT_TRUE(
        logged(log, "Saving and quitting after the display went away failed: no room to save"));
    iterateUntil([] { return !g_main_context_pending(nullptr); });
  }
  EXPECT_EQ(told, 1);
}

// Whether the window's keyboard focus is on the widget or inside it (an entry's focus is on its
// text part).
bool focusIsIn(Gtk::Window& window, Gtk::Widget& widget) {
  Gtk::Widget* focus = window.get_focus();
  return focus && (focus == &widget || focus->is_ancestor(widget));
}

// The login question stands in the tile above its page, names the profile by its label, and
// takes no Enter until it has stood still; "Remember" starts checked only over HTTPS.
TEST(TileLoginPrompter, AsksInTheTileAboveThePageAndAnswersOnlyWhenSettled) {
  GlibEventLoop loop;
  Gtk::Window window;
  Gtk::Box tile(Gtk::Orientation::VERTICAL);
  Gtk::Entry page;  // stands in for the tile's web view
  tile.append(page);
  window.set_child(tile);
  window.present();
  ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
  TileLoginPrompter prompter(loop);
  std::optional<std::optional<LoginAnswer>> answer;
  LoginPrompt https{"Log in to example.test", "Realm: Staff", ProfileId(2),
                    "https://example.test:443", "Work"};
  https.page = GTK_WIDGET(page.gobj());
  https.offerRemember = true;
  https.rememberByDefault = true;
  prompter.prompt(https, [&](std::optional<LoginAnswer> a) { answer = a; });
  const auto& parts = prompter.parts();
  ASSERT_NE(parts.bar, nullptr);
  EXPECT_EQ(parts.bar->get_parent(), &tile);
  EXPECT_EQ(parts.bar->get_next_sibling(), &page) << "above the page";
  EXPECT_EQ(std::string(parts.title->get_text()), "Log in to example.test");
  EXPECT_EQ(std::string(parts.text->get_text()), "Realm: Staff");
  EXPECT_EQ(std::string(parts.source->get_text()),
            "In profile Work \u00b7 https://example.test:443");
  EXPECT_TRUE(parts.remember->get_visible());
  EXPECT_TRUE(parts.remember->get_active()) << "checked over HTTPS";
  ASSERT_TRUE(testing::xdotool({"type", "ada"}));
  ASSERT_TRUE(iterateUntil([&] { return std::string(parts.user->get_text()) == "ada"; }))
      << "the user name has the focus";
  parts.password->set_text("s3cret");
  ASSERT_TRUE(testing::xdotool({"key", "Return"}));
  ASSERT_TRUE(iterateUntil([&] { return prompter.settled(); }));
  EXPECT_FALSE(answer) << "an Enter before the question settled is no answer";
  ASSERT_TRUE(testing::xdotool({"key", "Return"}));
  ASSERT_TRUE(iterateUntil([&] { return answer.has_value(); }));
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ((*answer)->user, "ada");
  EXPECT_EQ((*answer)->password, "s3cret");
  EXPECT_TRUE((*answer)->remember);
  EXPECT_EQ(prompter.parts().bar, nullptr);
  EXPECT_EQ(tile.get_first_child(), &page) << "the bar is gone";
  EXPECT_TRUE(focusIsIn(window, page)) << "the keyboard goes back to the page";

  answer.reset();
  LoginPrompt http{"Authentication Failed", "The username or password was incorrect.", ProfileId(2),
                   "http://example.test:80", "Work"};
  http.page = GTK_WIDGET(page.gobj());
  http.offerRemember = true;
  prompter.prompt(http, [&](std::optional<LoginAnswer> a) { answer = a; });
  EXPECT_FALSE(prompter.parts().remember->get_active()) << "unchecked over plain HTTP";
  ASSERT_TRUE(iterateUntil([&] { return focusIsIn(window, *prompter.parts().user); }));
  ASSERT_TRUE(testing::xdotool({"key", "Escape"}));
  ASSERT_TRUE(iterateUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(answer->has_value()) << "Escape cancels";

  answer.reset();
  LoginPrompt noKeyring = http;
  noKeyring.offerRemember = false;
  prompter.prompt(noKeyring, [&](std::optional<LoginAnswer> a) { answer = a; });
  EXPECT_FALSE(prompter.parts().remember->get_visible()) << "nothing to remember it in";
  prompter.parts().user->set_text("bo");
  ASSERT_TRUE(iterateUntil([&] { return prompter.settled(); }));
  prompter.parts().logIn->activate();
  ASSERT_TRUE(iterateUntil([&] { return answer.has_value(); }));
  ASSERT_TRUE(answer->has_value());
  EXPECT_FALSE((*answer)->remember);
  window.destroy();
}

// The keys the user chose for full screen and quitting replace F11 and Control+Q. Each key
// that must do nothing is pressed before one that acts: the events arrive in order.
TEST_F(HostWindowTest, FullScreenAndQuitFollowTheKeysChosenForThem) {
  hostWindow->setWindowKeys("F10", "<Control><Shift>q");
  int exitRequests = 0;
  hostWindow->setExitRequest([&](Task<void>) { ++exitRequests; });
  hostWindow->setRepeatedExitRequest([&] { ++exitRequests; });
  ASSERT_TRUE(iterateUntil([&] { return hostWindow->is_active(); }));

  ASSERT_TRUE(testing::xdotool({"key", "F11", "F10"}));
  ASSERT_TRUE(iterateUntil([&] { return hostWindow->is_fullscreen(); })) << "F11 did nothing";
  ASSERT_TRUE(testing::xdotool({"key", "F10"}));
  ASSERT_TRUE(iterateUntil([&] { return !hostWindow->is_fullscreen(); }));

  ASSERT_TRUE(testing::xdotool({"key", "ctrl+q", "ctrl+shift+q"}));
  ASSERT_TRUE(iterateUntil([&] { return exitRequests > 0; }));
  EXPECT_EQ(exitRequests, 1) << "Control+Q quits no more";

  // While the app records a key, the window's keys go on to it as any other key.
  hostWindow->setKeyRecording([] { return true; });
  std::vector<guint> passedOn;
  auto app = Gtk::EventControllerKey::create();
  app->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  app->signal_key_pressed().connect(
      [&](guint keyval, guint, Gdk::ModifierType) {
        passedOn.push_back(gdk_keyval_to_lower(keyval));
        return true;
      },
      false);
  hostWindow->add_controller(app);
  ASSERT_TRUE(testing::xdotool({"key", "F10", "ctrl+shift+q"}));
  ASSERT_TRUE(iterateUntil([&] { return passedOn.size() >= 2 && passedOn.back() == GDK_KEY_q; }));
  EXPECT_FALSE(hostWindow->is_fullscreen());
  EXPECT_EQ(exitRequests, 1);
  hostWindow->remove_controller(app);
}

// The window's own full screen (F11) and a page's are kept apart: the app hears only of the
// first, and a page that leaves puts the window back as it was.
TEST_F(HostWindowTest, APagesFullScreenBorrowsTheWindowAndGivesItBackAsItWas) {
  server.handle("/full", [](SoupServerMessage* m) {
    testing::TestHttpServer::respond(m, 200, "<div id='v'>video</div>");
  });
  Gtk::Box content;
  hostWindow->setContent(content);
  WebViewContainer* container = manager->createContainer("t", server.url("/full"), ProfileId(1));
  content.append(*container);
  ASSERT_TRUE(waitForState("t", "finish"));
  const auto fullScreenReports = [&] {
    std::vector<bool> seen;
    for (const MethodCall& e : events) {
      if (e.method == "fullScreenChanged") seen.push_back(e.arguments["isFullScreen"].asBool());
    }
    return seen;
  };
  const auto pageChanges = [&] {
    return std::count_if(events.begin(), events.end(),
                         [](const MethodCall& e) { return e.method == "pageFullScreenChanged"; });
  };
  for (const bool f11 : {false, true}) {
    if (f11) {
      hostWindow->fullscreen();
      ASSERT_TRUE(iterateUntil([&] { return fullScreenReports() == std::vector<bool>{true}; }));
    }
    const auto before = pageChanges();
    evaluate("t", "document.getElementById('v').requestFullscreen(); ''");
    ASSERT_TRUE(iterateUntil([&] { return pageChanges() == before + 1; })) << f11;
    ASSERT_TRUE(iterateUntil([&] { return hostWindow->is_fullscreen(); })) << f11;
    call("leavePageFullScreen", Value::map({{"tileId", "t"}}));
    ASSERT_TRUE(iterateUntil([&] { return pageChanges() == before + 2; })) << f11;
    ASSERT_TRUE(iterateUntil([&] {
      return hostWindow->is_fullscreen() == f11 &&
             evaluate("t", "String(!!document.fullscreenElement)") == "false";
    })) << f11;
    // A fixed time only to show that no late change of the window follows.
    iterateUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(hostWindow->is_fullscreen(), f11);
    EXPECT_EQ(fullScreenReports(), f11 ? std::vector<bool>{true} : std::vector<bool>{})
        << "the page's full screen is not the window's";
  }
  content.remove(*container);
  hostWindow->unset_child();
}

// Ctrl+W on a page in full screen: its view goes while in it, and nothing from the engine gives
// the window back. The window leaves the page's full screen with it (back to F11's full screen
// when that was on). The steps are told as the page tools tell them: a real view taken out of
// its window in full screen now and then crashes the engine, whatever the window does.
TEST_F(HostWindowTest, ClosingAPageInFullScreenGivesTheWindowBack) {
  using Step = PageToolsHandler::FullScreenStep;
  for (const bool f11 : {false, true}) {
    if (f11) {
      hostWindow->fullscreen();
      ASSERT_TRUE(iterateUntil([&] { return hostWindow->is_fullscreen(); }));
    }
    // What the engine does for a page's full screen: tells, then takes the window.
    hostWindow->pageFullScreenChanged(Step::entering);
    hostWindow->fullscreen();
    ASSERT_TRUE(iterateUntil([&] { return hostWindow->is_fullscreen(); })) << f11;
    hostWindow->pageFullScreenChanged(Step::viewGone);
    EXPECT_TRUE(iterateUntil([&] { return hostWindow->is_fullscreen() == f11; })) << f11;
    // A fixed time only to show that no late change of the window follows.
    iterateUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(hostWindow->is_fullscreen(), f11);
  }
  hostWindow->unfullscreen();
}

// The app closes a page's tile in full screen only after the page has left it and the engine
// has had the app's settle time (PageTools::kEngineSettle) to give the window back: a view taken
// out of its window sooner crashes the engine. Tested here: that time is enough.
TEST_F(HostWindowTest, AViewTakenAwayTheSettleTimeAfterItsPageLeftFullScreenGoesWithoutHarm) {
  constexpr std::chrono::milliseconds kAppSettle(1500);
  server.handle("/full", [](SoupServerMessage* m) {
    testing::TestHttpServer::respond(m, 200, "<div id='v'>video</div>");
  });
  Gtk::Box content;
  hostWindow->setContent(content);
  for (const bool byPage : {true, false}) {
    const std::string tileId = byPage ? "page-left" : "app-left";
    WebViewContainer* container =
        manager->createContainer(tileId, server.url("/full"), ProfileId(1));
    content.append(*container);
    ASSERT_TRUE(waitForState(tileId, "finish"));
    evaluate(tileId, "document.getElementById('v').requestFullscreen(); ''");
    ASSERT_TRUE(iterateUntil([&] {
      return manager->pageTools().pageFullScreen() && hostWindow->is_fullscreen();
    })) << byPage;
    if (byPage)
      evaluate(tileId, "document.exitFullscreen(); ''");
    else
      call("leavePageFullScreen", Value::map({{"tileId", tileId}}));
    ASSERT_TRUE(iterateUntil([&] { return !manager->pageTools().pageFullScreen(); })) << byPage;
    // The app's own wait, not a synchronisation.
    iterateUntil([] { return false; }, kAppSettle);
    content.remove(*container);
    call("disposeWebView", Value::map({{"tileId", tileId}}));
    EXPECT_TRUE(iterateUntil([&] { return !hostWindow->is_fullscreen(); })) << byPage;
  }
  hostWindow->unset_child();
}

}  // namespace
}  // namespace quill
