#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/webview/webview_host.h"
#include "fake_host.h"
#include "log_capture.h"
#include "virtual_event_loop.h"

namespace quill {
namespace {

using testing::FakeHost;
using testing::VirtualEventLoop;

// Every field, a missing code as an empty one.
std::string describe(const NavigationError& error) {
  return "{tileId: " + error.tileId + ", url: " + error.url + ", failingUrl: " + error.failingUrl +
         ", domain: " + error.domain +
         ", code: " + (error.code ? std::to_string(*error.code) : "") +
         ", message: " + error.message + "}";
}

class WebViewHostTest : public ::testing::Test {
 protected:
  WebViewHostTest() {
    subscriptions.push_back(host.navigationEvents().listen([this](const NavigationEvent& event) {
      trace.push_back("navigation " + event.encode().toText());
    }));
    subscriptions.push_back(host.navigationErrors().listen(
        [this](const NavigationError& error) { trace.push_back("error " + describe(error)); }));
    subscriptions.push_back(host.nativeModifierEvents().listen(
        [this](bool down) { trace.push_back(std::string("modifier ") + (down ? "down" : "up")); }));
    subscriptions.push_back(host.fullScreenEvents().listen([this](bool full) {
      trace.push_back(std::string("fullscreen ") + (full ? "true" : "false"));
    }));
    subscriptions.push_back(host.webviewFocusEvents().listen(
        [this](const std::string& tileId) { trace.push_back("focus " + tileId); }));
    subscriptions.push_back(host.newTileRequestEvents().listen([this](const NewTileRequest& r) {
      trace.push_back("newTile " + r.sourceTileId + " " + r.url);
    }));
  }

  template <typename T>
  void run(Task<T> task) {
    loop.runUntil([&] { return task.isReady(); });
    task.get();
    loop.runPending();
  }

  VirtualEventLoop loop;
  InProcessChannel channel{"browser/webview", loop};
  FakeHost fake{channel.hostEnd(), loop};
  WebViewHost host{channel.appEnd(), loop};
  std::vector<Subscription> subscriptions;
  std::vector<std::string> trace;
};

TEST_F(WebViewHostTest, OutgoingCallsCarryTheContractsMaps) {
  run(host.createWebView("t1", "https://a.example/", 3));
  run(host.createWebView("t2", "", 1));
  run(host.navigate("t1", ""));
  run(host.goBack("t1"));
  run(host.goForward("t1"));
  run(host.reload("t1"));
  run(host.stopLoading("t1"));
  run(host.disposeWebView("t2"));
  run(host.toggleMaximize());
  run(host.clearCredentials());
  run(host.clearAllWebsiteData({1, 2}));
  run(host.setLoggingEnabled(false));

  const std::vector<Value> expected = {
      Value::map({{"tileId", "t1"}, {"url", "https://a.example/"}, {"profileId", "3"}}),
      Value::map({{"tileId", "t2"}, {"url", ""}, {"profileId", "1"}}),
      Value::map({{"tileId", "t1"}, {"url", ""}}),
      Value::map({{"tileId", "t1"}}),
      Value::map({{"tileId", "t1"}}),
      Value::map({{"tileId", "t1"}}),
      Value::map({{"tileId", "t1"}}),
      Value::map({{"tileId", "t2"}}),
      Value::map({{"tileId", ""}}),
      Value::map({{"tileId", ""}}),
      Value::map({{"tileId", ""}, {"profileIds", Value::list({"1", "2"})}}),
      Value::map({{"enabled", false}}),
  };
  const std::vector<std::string> methods = {
      "createWebView",    "createWebView",       "navigate",
      "goBack",           "goForward",           "reload",
      "stopLoading",      "disposeWebView",      "toggleMaximize",
      "clearCredentials", "clearAllWebsiteData", "setLoggingEnabled"};
  ASSERT_EQ(fake.calls().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fake.calls()[i].method, methods[i]);
    EXPECT_EQ(fake.calls()[i].arguments, expected[i]) << methods[i];
  }
  EXPECT_FALSE(fake.loggingEnabled());
  // Request events: for the non-empty creation and for every navigation; then the host's start.
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "navigation {tileId: t1, url: https://a.example/, state: request}",
                       "navigation {tileId: t1, url: https://a.example/, state: start}",
                       "navigation {tileId: t1, url: , state: request}"}));
}

TEST_F(WebViewHostTest, RequestEventArrivesAfterTheCallIsSent) {
  std::vector<std::string> order;
  auto listening = host.navigationEvents().listen([&](const NavigationEvent& event) {
    order.push_back("event " + std::string(nameOf(event.state)));
  });
  Task<void> task = host.navigate("t", "https://x.example/");
  order.push_back("navigate suspended");
  run(std::move(task));
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], "navigate suspended");
  EXPECT_EQ(order[1], "event request");
}

TEST_F(WebViewHostTest, FailuresPassToTheCallerExceptForLogging) {
  fake.failMethod("navigate");
  fake.failMethod("setLoggingEnabled");
  Task<void> navigate = host.navigate("t", "https://x.example/");
  loop.runUntil([&] { return navigate.isReady(); });
  EXPECT_THROW(navigate.get(), MethodCallError);
  Task<void> logging = host.setLoggingEnabled(true);
  loop.runUntil([&] { return logging.isReady(); });
  EXPECT_NO_THROW(logging.get());
  // Nobody on the other end at all.
  channel.hostEnd().clearMethodCallHandler();
  Task<void> orphan = host.reload("t");
  loop.runUntil([&] { return orphan.isReady(); });
  EXPECT_THROW(orphan.get(), MethodCallError);
  loop.runPending();
  EXPECT_EQ(trace.front(), "navigation {tileId: t, url: https://x.example/, state: request}")
      << "the request event was emitted before the failure";
}

TEST_F(WebViewHostTest, HostEventsBecomeRecordsInEmissionOrderAcrossStreams) {
  testing::LogCapture log;
  fake.sendEvent("navigationEvent",
                 Value::map({{"tileId", "t"}, {"state", "finish"}, {"extra", 1}}));
  fake.sendEvent("navigationError", Value());
  fake.sendEvent(
      "navigationEvent",
      Value::map({{"tileId", "t"}, {"url", "u"}, {"state", "response"}, {"status", 404}}));
  fake.sendEvent("webviewFocus", Value::map({{"tileId", 5}}));
  fake.sendEvent("webviewFocus", Value::map({{"tileId", ""}}));
  fake.sendEvent("newTileRequest",
                 Value::map({{"sourceTileId", "t"}, {"url", "https://n.example/"}}));
  fake.sendEvent("newTileRequest",
                 Value::map({{"sourceTileId", ""}, {"url", "https://n.example/"}}));
  fake.sendEvent("newTileRequest", Value::map({{"sourceTileId", "t"}}));
  fake.sendEvent("fullScreenChanged", Value::map({{"isFullScreen", Value()}}));
  fake.sendEvent("fullScreenChanged", Value::map({{"isFullScreen", true}}));
  fake.sendEvent("nativeModifierDown", Value(3));
  fake.sendEvent("nativeModifierUp", Value());
  fake.sendEvent("nativePing", Value::map({{"ok", true}}));
  fake.sendEvent("registryChanged", Value::map({{"changed", true}}));
  fake.sendEvent("navigationEvent", Value());
  fake.sendEvent("navigationError", Value::map({{"tileId", "t"},
                                                {"url", "https://u:secret@h.example/"},
                                                {"failingUrl", "f"},
                                                {"domain", "NSURLErrorDomain"},
                                                {"code", -1003},
                                                {"message", "not found"}}));
  loop.runPending();
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "navigation {tileId: t, url: , state: finish}",
                       "error {tileId: , url: , failingUrl: , domain: , code: , message: }",
                       "navigation {tileId: t, url: u, state: response, status: 404}",
                       "focus 5",
                       "newTile t https://n.example/",
                       "fullscreen false",
                       "fullscreen true",
                       "modifier down",
                       "modifier up",
                       "navigation {tileId: , url: , state: nativePing}",
                       "error {tileId: t, url: https://u:secret@h.example/, failingUrl: f, domain: "
                       "NSURLErrorDomain, code: -1003, message: not found}",
                   }));
  EXPECT_EQ(
      log.lines(),
      (std::vector<std::string>{
          "Navigation error tile= url= domain= code= message=", "Received nativePing from Linux",
          "Navigation error tile=t url=https://u:***@h.example/ domain=NSURLErrorDomain "
          "code=-1003 message=not found"}));
}

TEST_F(WebViewHostTest, ArgumentsOfTheWrongKindAreRefusedWithoutAnEvent) {
  struct Case {
    const char* method;
    Value arguments;
  } cases[] = {
      {"navigationEvent", Value("text")},
      {"navigationError", Value::list({1})},
      {"fullScreenChanged", Value(true)},
      {"fullScreenChanged", Value::map({{"isFullScreen", "yes"}})},
      {"webviewFocus", Value(5)},
      {"newTileRequest", Value("t")},
      {"pageResponsivenessChanged", Value::map({{"tileId", "t"}, {"responsive", "no"}})},
      {"pageResponsivenessChanged", Value::map({{"tileId", "t"}})},
  };
  for (const Case& c : cases) {
    Task<void> task = host.handleMethodCall({c.method, c.arguments});
    EXPECT_THROW(task.get(), std::invalid_argument) << c.method;
  }
  loop.runPending();
  EXPECT_TRUE(trace.empty());
}

TEST_F(WebViewHostTest, EventsWithoutListenersOrAfterDisposeAreLost) {
  subscriptions.clear();
  fake.sendEvent("webviewFocus", Value::map({{"tileId", "lost"}}));
  loop.runPending();
  auto late = host.webviewFocusEvents().listen([&](const std::string& id) { trace.push_back(id); });
  fake.sendEvent("webviewFocus", Value::map({{"tileId", "heard"}}));
  loop.runPending();
  fake.sendEvent("webviewFocus", Value::map({{"tileId", "in flight"}}));
  loop.runNext();  // delivered to the handler, event emitted but not yet dispatched
  host.dispose();
  fake.sendEvent("webviewFocus", Value::map({{"tileId", "after dispose"}}));
  loop.runPending();
  EXPECT_EQ(trace, std::vector<std::string>{"heard"});
}

}  // namespace
}  // namespace quill
