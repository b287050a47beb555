#pragma once

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/async/glib_event_loop.h"
#include "host/authentication_handler.h"
#include "host/browser_webview_manager.h"
#include "host/channel_dispatcher.h"
#include "host/webview_container.h"
#include "main_loop_wait.h"
#include "temp_home.h"
#include "test_http_server.h"

namespace quill::testing {

// Answers login prompts from a script and records them. While `hold` is set, a prompt stays
// open until `release()`, as a person still reading it would keep it.
class ScriptedPrompter final : public LoginPrompter {
 public:
  void prompt(const LoginPrompt& prompt, Answer answer) override {
    prompts.push_back(prompt);
    std::optional<LoginAnswer> reply;
    if (!answers.empty()) {
      reply = answers.front();
      answers.erase(answers.begin());
    }
    if (hold) {
      held = [answer, reply] { answer(reply); };
      return;
    }
    // Answer on a later turn, as a person would.
    Glib::signal_idle().connect_once([answer, reply] { answer(reply); });
  }
  void cancelOpenPrompt() override {}
  void release() {
    if (auto answer = std::exchange(held, nullptr)) Glib::signal_idle().connect_once(answer);
  }
  std::vector<LoginPrompt> prompts;
  std::vector<std::optional<LoginAnswer>> answers;  // nothing: Cancel
  bool hold = false;
  std::function<void()> held;
};

// A real host (web-view manager, dispatcher, logins) on the GLib loop, in a window under Xvfb,
// with the app end of the channel recording what the host sends.
class HostTest : public ::testing::Test {
 protected:
  HostTest();
  ~HostTest() override;

  // Calls a host method as the app would and waits for the reply.
  MethodResponse call(const std::string& method, Value arguments);
  // Waits until an event matching the predicate has arrived (counting from `from`).
  std::optional<MethodCall> waitForEvent(
      const std::function<bool(const MethodCall&)>& matches, std::size_t from = 0,
      std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::optional<MethodCall> waitForState(const std::string& tileId, const std::string& state,
                                         std::size_t from = 0);
  std::vector<std::string> statesOf(const std::string& tileId, std::size_t from = 0) const;
  // Shows the tile's web view in the window.
  WebViewContainer* embed(const std::string& tileId, const std::string& url,
                          ProfileId profileId = ProfileId());
  std::string evaluate(const std::string& tileId, const std::string& script);
  // A new manager, login handler and dispatcher on new network sessions.
  void rebuildHost();
  // For a test that crashes a page on purpose, or lets it outgrow its memory limit: its web
  // process ending is no failure.
  void expectWebProcessCrash() { webProcessCrashExpected_ = true; }
  // For a test that drags from one page to another: the engine keeps a network session once a
  // drag between its views has ended, whatever the drop did (it does so without any of ours).
  void expectSessionKeptByEngineDrag() { sessionKeptByEngineDrag_ = true; }
  // For a fixture that replaces the sessions' creation callback: keeps the check on them.
  void trackNetworkSession(WebKitNetworkSession* session) { track(session, "a network session"); }

  TempHome home;
  GlibEventLoop loop;
  InProcessChannel channel{"browser/webview", loop};
  HostLog log;
  std::unique_ptr<ProfileSessions> sessions;
  std::unique_ptr<BrowserWebViewManager> manager;
  ScriptedPrompter prompter;
  // The keyring the next rebuildHost() gives the login handler.
  LoginKeyring* keyring = nullptr;
  std::unique_ptr<AuthenticationHandler> authentication;
  std::unique_ptr<ChannelDispatcher> dispatcher;
  int maximizeToggles = 0;
  Gtk::Window window;
  Gtk::Box box{Gtk::Orientation::HORIZONTAL};
  std::vector<MethodCall> events;
  TestHttpServer server;
  WebViewTimeouts timeouts;

 private:
  // Every web view and network session the host made must be gone when the test ends, and no
  // web process may end on its own while it runs.
  struct TrackedObject {
    std::string what;
    GWeakRef reference;
  };
  void track(gpointer object, std::string what);
  void expectTrackedObjectsGone();
  static void webProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                   gpointer data);
  std::deque<TrackedObject> tracked_;
  bool webProcessCrashExpected_ = false;
  bool sessionKeptByEngineDrag_ = false;
};

}  // namespace quill::testing
