#include <algorithm>
#include <filesystem>

#include <gtkmm/entry.h>

#include "base/utils/gobject_ptr.h"
#include "host_fixture.h"
#include "xdotool.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::TestHttpServer;

class WebViewLifecycleTest : public HostTest {
 protected:
  WebViewLifecycleTest() {
    server.handle("/a", [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "<p>a</p>"); });
    server.handle("/b", [](SoupServerMessage* m) { TestHttpServer::respond(m, 200, "<p>b</p>"); });
    server.handle("/cookie", [](SoupServerMessage* m) {
      soup_message_headers_append(soup_server_message_get_response_headers(m), "Set-Cookie",
                                  "who=profile-one; Max-Age=3600; Path=/");
      TestHttpServer::respond(m, 200, "<p>set</p>");
    });
  }
};

TEST_F(WebViewLifecycleTest, CreatingTwiceLoadsOnceOrLoadsTheNewUrlWithoutStart) {
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/a")}}));
  ASSERT_TRUE(waitForState("t", "finish"));
  std::size_t mark = events.size();
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/a")}}));
  // A fixed time only to show that nothing loads again.
  testing::iterateUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(server.requestCount("/a"), 1);
  EXPECT_TRUE(statesOf("t", mark).empty());
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/b")}}));
  ASSERT_TRUE(waitForState("t", "finish", mark));
  const auto states = statesOf("t", mark);
  EXPECT_EQ(std::count(states.begin(), states.end(), "start"), 0);
  EXPECT_EQ(server.requestCount("/b"), 1);
}

TEST_F(WebViewLifecycleTest, UnparsableUrlCreatesAViewWithoutLoading) {
  call("createWebView", Value::map({{"tileId", "t"}, {"url", "http://exa mple.com:99999/"}}));
  EXPECT_TRUE(manager->webView("t"));
  // A fixed time only to show that no load starts.
  testing::iterateUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(statesOf("t").empty());
}

TEST_F(WebViewLifecycleTest, EmbeddedViewBeforeCreateAndTheNewestContainerTakesTheView) {
  WebViewContainer* first = embed("t", server.url("/a"));
  ASSERT_TRUE(waitForState("t", "finish"));
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/a")}}));
  // A fixed time only to show that nothing loads again.
  testing::iterateUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(server.requestCount("/a"), 1) << "the same URL is not loaded again";
  GtkWidget* view = GTK_WIDGET(manager->webView("t"));
  EXPECT_EQ(gtk_widget_get_parent(view), GTK_WIDGET(first->gobj()));
  WebViewContainer* second = embed("t", server.url("/a"));
  EXPECT_EQ(gtk_widget_get_parent(view), GTK_WIDGET(second->gobj()));
  auto states = statesOf("t");
  std::erase(states, "urlChanged");
  EXPECT_EQ(states,
            (std::vector<std::string>{"start", "provisional", "response", "commit", "finish"}))
      << "one start, from the first embedding";
}

TEST_F(WebViewLifecycleTest, DisposedTilesIgnoreNavigationAndCreateAFreshView) {
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/a")}}));
  ASSERT_TRUE(waitForState("t", "finish"));
  call("disposeWebView", Value::map({{"tileId", "t"}}));
  const std::size_t mark = events.size();
  call("navigate", Value::map({{"tileId", "t"}, {"url", server.url("/b")}}));
  EXPECT_FALSE(manager->webView("t"));
  EXPECT_TRUE(statesOf("t", mark).empty());
  call("createWebView", Value::map({{"tileId", "t"}, {"url", server.url("/b")}}));
  EXPECT_TRUE(waitForState("t", "finish", mark));
}

TEST_F(WebViewLifecycleTest, ProfilesKeepSeparateCookiesThatSurviveARestartUntilCleared) {
  call("createWebView",
       Value::map({{"tileId", "one"}, {"url", server.url("/cookie")}, {"profileId", "1"}}));
  ASSERT_TRUE(waitForState("one", "finish"));
  call("createWebView",
       Value::map({{"tileId", "two"}, {"url", server.url("/a")}, {"profileId", "2"}}));
  ASSERT_TRUE(waitForState("two", "finish"));
  EXPECT_EQ(evaluate("one", "document.cookie"), "who=profile-one");
  EXPECT_EQ(evaluate("two", "document.cookie"), "");
  EXPECT_TRUE(
      std::filesystem::exists(ProfileSessions::dataDirectory(profileStoreId(ProfileId(1)))));

  // A new host on the same directories finds the cookie again.
  call("disposeWebView", Value::map({{"tileId", "one"}}));
  call("disposeWebView", Value::map({{"tileId", "two"}}));
  rebuildHost();
  events.clear();
  call("createWebView",
       Value::map({{"tileId", "again"}, {"url", server.url("/a")}, {"profileId", "1"}}));
  ASSERT_TRUE(waitForState("again", "finish"));
  EXPECT_EQ(evaluate("again", "document.cookie"), "who=profile-one");

  EXPECT_TRUE(std::holds_alternative<MethodSuccess>(
      call("clearAllWebsiteData",
           Value::map({{"tileId", ""}, {"profileIds", Value::list({"1", "1", "2"})}}))));
  const std::size_t mark = events.size();
  call("reload", Value::map({{"tileId", "again"}}));
  ASSERT_TRUE(waitForState("again", "finish", mark));
  EXPECT_EQ(evaluate("again", "document.cookie"), "");
}

TEST_F(WebViewLifecycleTest, AStoppedWebProcessIsReportedAndReloadRecovers) {
  call("createWebView", Value::map({{"tileId", "crash"}, {"url", server.url("/a")}}));
  call("createWebView", Value::map({{"tileId", "other"}, {"url", server.url("/b")}}));
  ASSERT_TRUE(waitForState("crash", "finish"));
  ASSERT_TRUE(waitForState("other", "finish"));
  webkit_web_view_terminate_web_process(manager->webView("crash"));
  auto error = waitForEvent([](const MethodCall& e) {
    return e.method == "navigationError" && e.arguments.stringOr("tileId") == "crash";
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->arguments.stringOr("domain"), "WebProcessTerminated");
  EXPECT_EQ(error->arguments.stringOr("message"), "The page stopped working.");
  EXPECT_EQ(evaluate("other", "'alive'"), "alive") << "the other tile keeps working";
  const std::size_t mark = events.size();
  call("reload", Value::map({{"tileId", "crash"}}));
  EXPECT_TRUE(waitForState("crash", "finish", mark)) << "reload starts a new process";
  call("disposeWebView", Value::map({{"tileId", "crash"}}));
}

// Counts "pressed" of click gestures on one widget without taking part in the event's handling.
class PressesOnWidget {
 public:
  explicit PressesOnWidget(GtkWidget* widget)
      : widget_(widget), signal_(g_signal_lookup("pressed", GTK_TYPE_GESTURE_CLICK)) {
    hook_ = g_signal_add_emission_hook(signal_, 0, &PressesOnWidget::emitted, this, nullptr);
  }
  ~PressesOnWidget() { g_signal_remove_emission_hook(signal_, hook_); }
  PressesOnWidget(const PressesOnWidget&) = delete;
  PressesOnWidget& operator=(const PressesOnWidget&) = delete;
  int count() const { return count_; }

 private:
  static gboolean emitted(GSignalInvocationHint*, guint, const GValue* parameters, gpointer data) {
    auto* self = static_cast<PressesOnWidget*>(data);
    auto* gesture = GTK_EVENT_CONTROLLER(g_value_get_object(&parameters[0]));
    if (gtk_event_controller_get_widget(gesture) == self->widget_) ++self->count_;
    return TRUE;
  }

  GtkWidget* widget_;
  guint signal_;
  gulong hook_ = 0;
  int count_ = 0;
};

// Something else may hold a web view after its tile has gone (a call still out to its page
// does): the view is closed with its tile all the same, so a click where it shows reaches
// nothing, least of all the manager's record of the tile, which is gone too.
TEST_F(WebViewLifecycleTest, AClickOnADisposedViewThatLivesOnReportsNothing) {
  WebViewContainer* container = embed("t", server.url("/a"));
  ASSERT_TRUE(waitForState("t", "finish"));
  GObjectPtr<WebKitWebView> kept(WEBKIT_WEB_VIEW(g_object_ref(manager->webView("t"))));
  call("disposeWebView", Value::map({{"tileId", "t"}}));
  ASSERT_EQ(gtk_widget_get_parent(GTK_WIDGET(kept.get())), nullptr);
  box.remove(*container);
  gtk_box_append(box.gobj(), GTK_WIDGET(kept.get()));
  gtk_widget_set_vexpand(GTK_WIDGET(kept.get()), true);
  // Every press in the window passes the window's own gesture first.
  GtkGesture* windowPresses = gtk_gesture_click_new();
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(windowPresses),
                                             GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(GTK_WIDGET(window.gobj()), GTK_EVENT_CONTROLLER(windowPresses));
  PressesOnWidget presses(GTK_WIDGET(window.gobj()));
  ASSERT_TRUE(testing::iterateUntil([&] { return window.is_active(); }));

  const std::size_t mark = events.size();
  ASSERT_TRUE(testing::xdotool({"search", "--onlyvisible", "--name", "quill-host-test", "mousemove",
                                "--window", "%1", "200", "200", "click", "1"}));
  ASSERT_TRUE(testing::iterateUntil([&] { return presses.count() > 0; }));
  // Events arrive in the order they were sent: a report of the click would come before this.
  manager->emitWebViewFocus("marker");
  ASSERT_TRUE(waitForEvent(
      [](const MethodCall& e) {
        return e.method == "webviewFocus" && e.arguments.stringOr("tileId") == "marker";
      },
      mark));
  EXPECT_TRUE(
      std::none_of(events.begin() + static_cast<std::ptrdiff_t>(mark), events.end(),
                   [](const MethodCall& e) { return e.arguments.stringOr("tileId") != "marker"; }));
  gtk_widget_remove_controller(GTK_WIDGET(window.gobj()), GTK_EVENT_CONTROLLER(windowPresses));
  gtk_box_remove(box.gobj(), GTK_WIDGET(kept.get()));
}

// The screens focus a page by focusing its container; the keys must then reach the page, not
// a widget WebKit keeps inside the view.
TEST_F(WebViewLifecycleTest, TheFocusGivenToTheContainerTakesTypedKeysToThePage) {
  server.handle("/typing", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200,
                            "<body>page<script>addEventListener('keydown', "
                            "e => fetch('/typed/' + e.key));</script></body>");
  });
  Gtk::Entry elsewhere;
  box.append(elsewhere);
  WebViewContainer* container = embed("t", server.url("/typing"));
  ASSERT_TRUE(waitForState("t", "finish"));
  ASSERT_TRUE(testing::iterateUntil([&] { return window.is_active(); }));
  ASSERT_TRUE(elsewhere.grab_focus());

  ASSERT_TRUE(container->grab_focus());
  EXPECT_EQ(gtk_root_get_focus(GTK_ROOT(window.gobj())), GTK_WIDGET(manager->webView("t")));
  ASSERT_TRUE(testing::xdotool({"type", "k"}));
  EXPECT_TRUE(testing::iterateUntil([&] { return server.requestCount("/typed/k") == 1; }));
  box.remove(elsewhere);
}

// A widget tree may hold a tile's container after the host has gone (at exit, for one).
// Views asked for in one go (a restored session) are made one per turn of the loop; a tile that
// is shown gets its view next, and a call about a waiting tile makes its view at once.
TEST_F(WebViewLifecycleTest, ViewsAskedForTogetherAreMadeOnePerTurnAShownTileFirst) {
  int replies = 0;
  for (const char* tile : {"a", "b", "c", "d"}) {
    channel.appEnd().sendMessage(
        MethodCodec::encodeMethodCall(
            {"createWebView", Value::map({{"tileId", tile}, {"url", server.url("/a")}})}),
        [&](Bytes) { ++replies; });
  }
  const auto made = [&] { return manager->tileIds().size(); };
  ASSERT_TRUE(testing::iterateUntil([&] { return made() == 1; }));
  EXPECT_TRUE(manager->webView("a"));
  WebViewContainer* shown = embed("d", server.url("/a"));
  EXPECT_FALSE(manager->webView("d")) << "made on a turn of its own";
  std::size_t before = made();
  while (made() < 2 && g_main_context_iteration(nullptr, TRUE)) {
    EXPECT_LE(made(), before + 1) << "at most one view a turn";
    before = made();
  }
  EXPECT_TRUE(manager->webView("d")) << "the shown tile's view comes next";
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(manager->webView("d"))), GTK_WIDGET(shown->gobj()));
  EXPECT_FALSE(manager->webView("b"));
  const MethodResponse state = call("sessionState", Value::map({{"tileId", "b"}}));
  EXPECT_TRUE(std::holds_alternative<MethodSuccess>(state));
  EXPECT_TRUE(manager->webView("b")) << "a call about a waiting tile makes its view";
  ASSERT_TRUE(testing::iterateUntil([&] { return replies == 4; }));
  EXPECT_EQ(made(), 4u);
}

// Focusing a tile whose view is still waiting must not stall the window making it: the
// container holds the focus and hands it to the view, which arrives on the next turns.
TEST_F(WebViewLifecycleTest, TheFocusGivenToAWaitingTileReachesItsPageWhenTheViewArrives) {
  server.handle("/typing", [](SoupServerMessage* m) {
    TestHttpServer::respond(m, 200,
                            "<body>page<script>addEventListener('keydown', "
                            "e => fetch('/typed/' + e.key));</script></body>");
  });
  int replies = 0;
  for (const auto& [tile, path] : {std::pair{"a", "/a"}, std::pair{"b", "/typing"}}) {
    channel.appEnd().sendMessage(
        MethodCodec::encodeMethodCall(
            {"createWebView", Value::map({{"tileId", tile}, {"url", server.url(path)}})}),
        [&](Bytes) { ++replies; });
  }
  ASSERT_TRUE(testing::iterateUntil([&] { return manager->webView("a") != nullptr; }));
  WebViewContainer* container = embed("b", server.url("/typing"));
  ASSERT_TRUE(testing::iterateUntil([&] { return window.is_active(); }));

  ASSERT_TRUE(container->grab_focus());
  EXPECT_FALSE(manager->webView("b")) << "not made in the focusing call";
  ASSERT_TRUE(testing::iterateUntil([&] { return replies == 2; }));
  EXPECT_EQ(gtk_root_get_focus(GTK_ROOT(window.gobj())), GTK_WIDGET(manager->webView("b")));
  ASSERT_TRUE(waitForState("b", "finish"));
  ASSERT_TRUE(testing::xdotool({"type", "k"}));
  EXPECT_TRUE(testing::iterateUntil([&] { return server.requestCount("/typed/k") == 1; }));
  EXPECT_EQ(server.requestCount("/typing"), 1) << "loaded once";
  EXPECT_FALSE(container->get_focusable()) << "the page has the keys, not the container";
}

TEST_F(WebViewLifecycleTest, AViewDisposedOfWhileItWaitsIsNeverMade) {
  int replies = 0;
  for (const char* method : {"createWebView", "disposeWebView"}) {
    channel.appEnd().sendMessage(
        MethodCodec::encodeMethodCall(
            {method, Value::map({{"tileId", "t"}, {"url", server.url("/b")}})}),
        [&](Bytes) { ++replies; });
  }
  ASSERT_TRUE(testing::iterateUntil([&] { return replies == 2; }));
  // A fixed time only to show that nothing is made or loaded later.
  testing::iterateUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(manager->webView("t"));
  EXPECT_EQ(server.requestCount("/b"), 0);
}

TEST_F(WebViewLifecycleTest, AContainerThatOutlivesTheManagerGoesQuietly) {
  WebViewContainer* container = embed("t", server.url("/a"));
  ASSERT_TRUE(waitForState("t", "finish"));
  GObjectPtr<GObject> kept(G_OBJECT(g_object_ref(container->gobj())));
  box.remove(*container);
  dispatcher.reset();
  authentication.reset();
  manager.reset();
  kept.reset();  // the container goes now, after its manager
  rebuildHost();
}

TEST(ProfileStoreId, ReproducesTheKnownIdentifiers) {
  EXPECT_EQ(profileStoreId(ProfileId(1)), "E096FA75-08CE-5CFF-9E5C-BCAAF847774C");
  EXPECT_EQ(profileStoreId(ProfileId(2)), "AE05A3C4-D8CA-5034-9E3F-03E2A69DF1E7");
  EXPECT_EQ(profileStoreId(ProfileId(3)), "D344303F-83FD-5CED-9B2F-0A95DC012D7C");
  EXPECT_EQ(profileStoreId(ProfileId(10)), "A9822331-A8F2-58A5-AB1C-5F1B4BEB8007");
}

}  // namespace
}  // namespace quill
