/*
 * Plays the native side of the channel: each call is recorded, checked and then answered from maps
 * that the tests fill. Creating, disposing and sleeping views change the map of live views, and
 * that map decides how many of the other calls are answered. Navigation events go back over the
 * same channel, posted to the loop so that they follow the reply. A method without a branch of its
 * own or a place in the list of accepted names is refused as not implemented.
 */
#include "fake_host.h"

#include <set>

#include "base/channel/webview_calls.h"
#include "base/utils/url_utils.h"

namespace quill::testing {

namespace {
// Calls the stand-in accepts and answers with nothing.
const std::set<std::string, std::less<>> kAnsweredWithoutReply{"goBack",
                                                               "goForward",
                                                               "reload",
                                                               "stopLoading",
                                                               "stopPage",
                                                               "setActiveTile",
                                                               "toggleMaximize",
                                                               "clearCredentials",
                                                               "clearAllWebsiteData",
                                                               "executeJS",
                                                               "answerPermission",
                                                               "setNotificationPermissions",
                                                               "notificationClicked",
                                                               "decideDownload",
                                                               "cancelDownload",
                                                               "retryDownload",
                                                               "findInPage",
                                                               "stopFind",
                                                               "setZoom",
                                                               "printPage",
                                                               "showInspector",
                                                               "savePage",
                                                               "leavePageFullScreen",
                                                               "setProfiles"};
}  // namespace

// The handler captures `this`, so the destructor has to clear it before the object goes.
FakeHost::FakeHost(ChannelEndpoint& hostEnd, EventLoop& loop) : hostEnd_(hostEnd), loop_(loop) {
  hostEnd_.setMethodCallHandler([this](MethodCall call) { return handle(std::move(call)); });
}

FakeHost::~FakeHost() {
  hostEnd_.clearMethodCallHandler();
}

std::vector<std::string> FakeHost::callSummary() const {
  std::vector<std::string> summary;
  for (const Call& call : calls_)
    summary.push_back(call.method + " " + call.arguments.stringOr("tileId"));
  return summary;
}

// Failing the same method again replaces its code.
void FakeHost::failMethod(const std::string& method, const std::string& code) {
  failing_[method] = code;
}

void FakeHost::sendEvent(const std::string& method, Value arguments) {
  hostEnd_.sendEvent(method, std::move(arguments));
}

void FakeHost::sendNavigationEvent(const std::string& tileId, const std::string& url,
                                   const std::string& state, std::optional<std::int64_t> status) {
  Value arguments = Value::map({{"tileId", tileId}, {"url", url}, {"state", state}});
  // Without a status the key is left out altogether, not sent as null.
  if (status) arguments.set("status", *status);
  sendEvent("navigationEvent", std::move(arguments));
}

// Like the host, a "start" goes out after the call's own reply.
void FakeHost::queueStart(const std::string& tileId, const std::string& url) {
  // An empty or unparsable address starts no navigation, so no event follows.
  if (url.empty() || !parseUri(url)) return;
  loop_.post([this, tileId, url] { sendNavigationEvent(tileId, url, "start"); });
}

// A coroutine that takes the call by value: the references to its method and arguments below point
// into its own frame. What it throws ends up in the task as the call's failure.
Task<Value> FakeHost::handle(MethodCall call) {
  // Recorded before any check, so refused and failing calls show up in calls() too.
  calls_.push_back({call.method, call.arguments});
  const Value& arguments = call.arguments;
  if (!arguments.isStringKeyedMap()) throw MethodCallError("bad_args", Value("Missing args"));
  // Comes before any state changes: a createWebView told to fail leaves no view behind.
  if (auto failing = failing_.find(call.method); failing != failing_.end())
    throw MethodCallError(failing->second, Value("failing on purpose"));

  const std::string tileId = arguments.stringOr("tileId");
  // Read before the branches run, because disposeWebView still needs to know after the erase
  // whether there was a view.
  const bool hasWebView = webViews_.count(tileId) > 0;
  const std::string& method = call.method;
  if (method == "createWebView") {
    // A second creation for the same tile is answered normally but keeps the first profile and
    // sends no "start".
    if (!hasWebView) {
      webViews_[tileId] = arguments.stringOr("profileId", "1");
      queueStart(tileId, arguments.stringOr("url"));
    }
  } else if (method == "disposeWebView") {
    webViews_.erase(tileId);
    // Gives the state set by the test, or "" when the tile had no view or no state was set.
    co_return Value(hasWebView ? sessionStates[tileId] : std::string());
  } else if (method == "listSavedLogins") {
    co_return SavedLoginsReply{savedLogins[arguments.stringOr("profileId")], ""}.encode();
  } else if (method == "deleteSavedLogins") {
    const DeleteSavedLoginsArguments deleting = DeleteSavedLoginsArguments::decode(arguments);
    auto& logins = savedLogins[deleting.profileId.text()];
    // Without `only` every login of the profile goes; with it, just the entries equal to it.
    std::erase_if(logins, [&](const SavedLoginEntry& entry) {
      return !deleting.only || entry == *deleting.only;
    });
    co_return SavedLoginsReply{}.encode();
  } else if (method == "sleepWebView") {
    // The order matters: a tile without a view reports noView even if it is listed as wakeful, and
    // a wakeful tile keeps its view.
    if (!hasWebView) co_return SleepWebViewReply{WakefulReason::noView, {}}.encode();
    if (wakefulTiles.contains(tileId))
      co_return SleepWebViewReply{WakefulReason::audio, {}}.encode();
    webViews_.erase(tileId);
    // Only the view is removed. The saved state stays in its map, so a view created again for the
    // tile can still report it.
    co_return SleepWebViewReply{WakefulReason::none, sessionStates[tileId]}.encode();
  } else if (method == "sessionState") {
    co_return Value(hasWebView ? sessionStates[tileId] : std::string());
  } else if (method == "navigate") {
    // For a tile without a view the call still succeeds, but no "start" follows.
    if (hasWebView) queueStart(tileId, arguments.stringOr("url"));
  } else if (method == "setLoggingEnabled") {
    const Value& enabled = arguments["enabled"];
    // A missing or non-boolean value counts as true.
    loggingEnabled_ = enabled.isBool() ? enabled.asBool() : true;
  } else if (method == "capturePageSource") {
    auto source = pageSources.find(tileId);
    // Depends only on what the test put in `pageSources`; whether the tile has a view is not
    // asked.
    if (source == pageSources.end()) throw MethodCallError("no_source", Value("No source"));
    co_return Value::map({{"url", source->second}});
  } else if (method == "executeJSWithResult" || method == "fetchRegistry") {
    if (!hasWebView) throw MethodCallError("no_webview", Value("Missing WebView"));
    co_return Value("");
  } else if (!kAnsweredWithoutReply.contains(method)) {
    // A call newly added to the app fails here until it gets a branch or an entry in the list
    // above.
    throw MethodNotImplementedError(method);
  }
  // The common empty reply for the listed methods and for the branches that return nothing
  // themselves.
  co_return Value();
}

}  // namespace quill::testing
