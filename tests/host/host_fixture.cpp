#include "host_fixture.h"

namespace quill::testing {

HostTest::HostTest() {
  // With the browser cache model WebKit keeps the processes of closed views for reuse, and then
  // about one test in a hundred saw its first load fail as "WebKit encountered an internal
  // error"; none did in hundreds of runs with this model. The program keeps the browser model.
  webkit_web_context_set_cache_model(webkit_web_context_get_default(),
                                     WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // QUILL_HOST_LOG=1 shows the host's lines while debugging a test.
  log.setEnabled(g_getenv("QUILL_HOST_LOG") != nullptr);
  timeouts.navigation = std::chrono::milliseconds(8000);
  rebuildHost();
  channel.appEnd().setMethodCallHandler([this](MethodCall call) -> Task<Value> {
    events.push_back(call);
    co_return Value();
  });
  window.set_title("quill-host-test");
  window.set_default_size(800, 600);
  box.set_homogeneous(true);
  window.set_child(box);
  window.present();
}

HostTest::~HostTest() {
  channel.appEnd().clearMethodCallHandler();
  // Containers tell the manager when they go, so they go first.
  while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
  // A call still on its way (an app's answer as it went) is answered as unavailable, never
  // handed to the dispatcher that goes now.
  channel.hostEnd().clearMethodCallHandler();
  dispatcher.reset();
  authentication.reset();  // it leaves the manager, which must still be there
  manager.reset();
  sessions.reset();
  window.destroy();
  // What the teardown queued runs while this test's objects are still there.
  iterateUntil([] { return !g_main_context_pending(nullptr); }, std::chrono::seconds(5));
  expectTrackedObjectsGone();
}

void HostTest::track(gpointer object, std::string what) {
  TrackedObject& entry = tracked_.emplace_back();
  entry.what = std::move(what);
  g_weak_ref_init(&entry.reference, object);
}

void HostTest::expectTrackedObjectsGone() {
  const auto kept = [this](GObject* object) {
    return sessionKeptByEngineDrag_ && WEBKIT_IS_NETWORK_SESSION(object);
  };
  const auto alive = [&](TrackedObject& entry) {
    GObject* object = static_cast<GObject*>(g_weak_ref_get(&entry.reference));
    const bool expected = object && !kept(object);
    if (object) g_object_unref(object);
    return expected;
  };
  // A widget's last reference may go on a later turn, and a view whose hung process was ended
  // is let go only when that process's connection has closed: seconds on a busy machine.
  iterateUntil(
      [&] {
        for (TrackedObject& entry : tracked_) {
          if (alive(entry)) return false;
        }
        return true;
      },
      std::chrono::seconds(30));
  for (TrackedObject& entry : tracked_) {
    if (GObject* object = static_cast<GObject*>(g_weak_ref_get(&entry.reference))) {
      if (!kept(object)) ADD_FAILURE() << entry.what << " is still alive after the test";
      g_signal_handlers_disconnect_by_data(object, this);
      g_object_unref(object);
    }
    g_weak_ref_clear(&entry.reference);
  }
  tracked_.clear();
}

void HostTest::webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                    gpointer data) {
  auto* test = static_cast<HostTest*>(data);
  // Ended through the API is what Stop and the tests' own kills do.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || test->webProcessCrashExpected_) return;
  ADD_FAILURE() << "a web process ended unexpectedly ("
                << (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "exceeded its memory limit")
                << ")";
}

void HostTest::rebuildHost() {
  channel.hostEnd().clearMethodCallHandler();
  dispatcher.reset();
  authentication.reset();
  manager.reset();
  sessions = std::make_unique<ProfileSessions>(log);
  sessions->setSessionCreated(
      [this](WebKitNetworkSession* session) { trackNetworkSession(session); });
  manager = std::make_unique<BrowserWebViewManager>(loop, log, *sessions, timeouts);
  manager->setWebViewCreated([this](WebKitWebView* view) {
    track(view, "the web view of tile " + manager->tileIdOf(view));
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(webProcessTerminated), this);
  });
  authentication = std::make_unique<AuthenticationHandler>(*manager, prompter, keyring);
  manager->setAuthenticationHandler(authentication.get());
  manager->setChannel(&channel.hostEnd());
  dispatcher = std::make_unique<ChannelDispatcher>(*manager, [this] { ++maximizeToggles; });
  channel.hostEnd().setMethodCallHandler(
      [this](MethodCall call) { return dispatcher->handle(std::move(call)); });
}

MethodResponse HostTest::call(const std::string& method, Value arguments) {
  std::optional<Bytes> reply;
  channel.appEnd().sendMessage(MethodCodec::encodeMethodCall({method, std::move(arguments)}),
                               [&](Bytes bytes) { reply = std::move(bytes); });
  EXPECT_TRUE(iterateUntil([&] { return reply.has_value(); })) << method;
  return reply ? MethodCodec::decodeResponse(*reply) : MethodResponse(MethodNotImplemented{});
}

std::optional<MethodCall> HostTest::waitForEvent(
    const std::function<bool(const MethodCall&)>& matches, std::size_t from,
    std::chrono::milliseconds timeout) {
  std::optional<MethodCall> found;
  iterateUntil(
      [&] {
        for (std::size_t i = from; i < events.size(); ++i) {
          if (matches(events[i])) {
            found = events[i];
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

std::optional<MethodCall> HostTest::waitForState(const std::string& tileId,
                                                 const std::string& state, std::size_t from) {
  return waitForEvent(
      [&](const MethodCall& event) {
        return event.method == "navigationEvent" && event.arguments.stringOr("tileId") == tileId &&
               event.arguments.stringOr("state") == state;
      },
      from);
}

std::vector<std::string> HostTest::statesOf(const std::string& tileId, std::size_t from) const {
  std::vector<std::string> states;
  for (std::size_t i = from; i < events.size(); ++i) {
    const MethodCall& event = events[i];
    if (event.arguments.stringOr("tileId") != tileId) continue;
    if (event.method == "navigationEvent") states.push_back(event.arguments.stringOr("state"));
    if (event.method == "navigationError") states.push_back("error");
  }
  return states;
}

WebViewContainer* HostTest::embed(const std::string& tileId, const std::string& url,
                                  ProfileId profileId) {
  WebViewContainer* container = manager->createContainer(tileId, url, profileId);
  box.append(*container);
  return container;
}

std::string HostTest::evaluate(const std::string& tileId, const std::string& script) {
  MethodResponse response =
      call("executeJSWithResult", Value::map({{"tileId", tileId}, {"script", script}}));
  if (auto* success = std::get_if<MethodSuccess>(&response))
    return success->result.isString() ? success->result.asString() : "";
  if (auto* failure = std::get_if<MethodFailure>(&response)) return "error:" + failure->code;
  return "not implemented";
}

}  // namespace quill::testing
