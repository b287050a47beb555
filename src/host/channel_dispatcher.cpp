#include "host/channel_dispatcher.h"

#include "core/async/completion.h"
#include "core/utils/url_utils.h"
#include "host/profile_id_text.h"

#include <algorithm>

namespace quill {
namespace {

// Keys are read with a kind test: a value of another kind counts as absent.
std::optional<std::string> stringArgument(const Value& arguments, std::string_view key) {
  const Value& value = arguments[key];
  return value.isString() ? std::optional(value.asString()) : std::nullopt;
}

std::optional<double> numberArgument(const Value& arguments, std::string_view key) {
  const Value& value = arguments[key];
  if (value.isDouble()) return value.asDouble();
  if (value.isInt()) return static_cast<double>(value.asInt());
  return std::nullopt;
}

ProfileId profileArgument(const Value& arguments) {
  return profileIdOrDefault(stringArgument(arguments, "profileId"));
}

std::vector<std::string> stringList(const Value& arguments, std::string_view key) {
  std::vector<std::string> strings;
  const Value& value = arguments[key];
  if (!value.isList()) return strings;
  for (const Value& element : value.asList()) {
    if (element.isString()) strings.push_back(element.asString());
  }
  return strings;
}

// Ids that are no decimal number name no profile and are left out.
std::vector<ProfileId> profileList(const Value& arguments, std::string_view key) {
  std::vector<ProfileId> profiles;
  for (const std::string& text : stringList(arguments, key)) {
    if (const std::optional<ProfileId> profile = ProfileId::fromText(text))
      profiles.push_back(*profile);
  }
  return profiles;
}

}  // namespace

ChannelDispatcher::ChannelDispatcher(BrowserWebViewManager& manager,
                                     std::function<void()> toggleMaximize)
    : manager_(manager), toggleMaximize_(std::move(toggleMaximize)) {}

Task<Value> ChannelDispatcher::handle(MethodCall call) {
  const Value& arguments = call.arguments;
  if (!arguments.isStringKeyedMap()) throw MethodCallError("bad_args", Value("Missing args"));
  const std::string tileId = stringArgument(arguments, "tileId").value_or("");
  const std::string& method = call.method;

  // Whatever a call does to a tile, it finds the tile's view made.
  if (!tileId.empty() && method != "createWebView" && method != "disposeWebView")
    manager_.makeWaitingWebView(tileId);

  if (method == "toggleMaximize") {
    if (toggleMaximize_) toggleMaximize_();
  } else if (method == "createWebView") {
    // The level first: the view starts at it.
    if (const std::optional<double> zoom = numberArgument(arguments, "zoom"))
      manager_.pageTools().setZoom(tileId, manager_.webView(tileId), *zoom);
    const Completion<Done> made = manager_.ensureWebViewSoon(
        tileId, stringArgument(arguments, "url"), profileArgument(arguments),
        stringArgument(arguments, "sessionState").value_or(""));
    co_await made;
  } else if (method == "disposeWebView") {
    std::string sessionState = manager_.disposeWebView(tileId);
    if (!sessionState.empty()) co_return Value::map({{"sessionState", std::move(sessionState)}});
  } else if (method == "sessionState") {
    co_return Value::map({{"sessionState", manager_.sessionState(tileId)}});
  } else if (method == "navigate") {
    manager_.navigate(tileId, stringArgument(arguments, "url").value_or(""));
  } else if (method == "goBack") {
    manager_.goBack(tileId);
  } else if (method == "goForward") {
    manager_.goForward(tileId);
  } else if (method == "reload") {
    const Value& bypassCache = arguments["bypassCache"];
    manager_.reload(tileId, bypassCache.isBool() && bypassCache.asBool() ? ReloadCache::bypass
                                                                         : ReloadCache::use);
  } else if (method == "setProfiles") {
    PageOpeningGate::Profiles profiles;
    const Value& list = arguments["profiles"];
    if (list.isList()) {
      for (const Value& profile : list.asList()) {
        if (!profile.isStringKeyedMap()) continue;
        auto id = ProfileId::fromText(stringArgument(profile, "id").value_or(""));
        auto label = stringArgument(profile, "label");
        if (id && label) profiles.emplace_back(*id, *label);
      }
    }
    manager_.setProfiles(std::move(profiles));
  } else if (method == "stopLoading") {
    manager_.stopLoading(tileId);
  } else if (method == "stopPage") {
    manager_.stopPage(tileId);
  } else if (method == "findInPage") {
    const Value& maxMatches = arguments["maxMatches"];
    manager_.pageTools().find(
        manager_.webView(tileId), stringArgument(arguments, "query").value_or(""),
        stringArgument(arguments, "direction").value_or("first"),
        maxMatches.isInt()
            ? static_cast<int>(std::clamp<std::int64_t>(maxMatches.asInt(), 1, 100000))
            : 1000);
  } else if (method == "stopFind") {
    manager_.pageTools().stopFind(manager_.webView(tileId));
  } else if (method == "setZoom") {
    if (const std::optional<double> zoom = numberArgument(arguments, "zoom"))
      manager_.pageTools().setZoom(tileId, manager_.webView(tileId), *zoom);
  } else if (method == "printPage") {
    manager_.pageTools().print(manager_.webView(tileId));
  } else if (method == "leavePageFullScreen") {
    manager_.pageTools().leaveFullScreen(manager_.webView(tileId));
  } else if (method == "clearCredentials") {
    const Value& port = arguments["port"];
    manager_.clearCredentials(
        stringArgument(arguments, "host"),
        port.isInt() ? std::optional(static_cast<int>(port.asInt())) : std::nullopt);
  } else if (method == "clearAllWebsiteData") {
    Completion<Done> cleared;
    manager_.clearAllWebsiteData(profileList(arguments, "profileIds"),
                                 [cleared]() mutable { cleared.resolve(Done{}); });
    co_await cleared;
  } else if (downloads_ && method == "decideDownload") {
    downloads_->decide(stringArgument(arguments, "downloadId").value_or(""),
                       stringArgument(arguments, "destination").value_or(""));
  } else if (downloads_ && method == "cancelDownload") {
    downloads_->cancel(stringArgument(arguments, "downloadId").value_or(""));
  } else if (downloads_ && method == "retryDownload") {
    const std::string url = stringArgument(arguments, "url").value_or("");
    // Only what a page could have downloaded itself: never a local file.
    if (!isWebPageUrl(url)) throw MethodCallError("bad_args", Value("Not a downloadable URL"));
    downloads_->retry(stringArgument(arguments, "downloadId").value_or(""), url,
                      profileArgument(arguments));
  } else if (method == "setLoggingEnabled") {
    const Value& enabled = arguments["enabled"];
    manager_.log().setEnabled(enabled.isBool() ? enabled.asBool() : true);
  } else if (method == "answerPermission") {
    const Value& requestId = arguments["requestId"];
    const Value& allow = arguments["allow"];
    if (requestId.isInt())
      manager_.permissions().answer(tileId, requestId.asInt(), allow.isBool() && allow.asBool());
  } else if (method == "setNotificationPermissions") {
    manager_.permissions().setNotificationPermissions(profileArgument(arguments),
                                                      stringList(arguments, "allowed"),
                                                      stringList(arguments, "denied"));
  } else if (method == "notificationClicked") {
    const Value& notificationId = arguments["notificationId"];
    if (notificationId.isInt())
      manager_.permissions().notificationClicked(tileId, notificationId.asInt());
  } else if (method == "executeJS") {
    manager_.executeJS(tileId, stringArgument(arguments, "script").value_or(""));
  } else if (method == "executeJSWithResult" || method == "fetchRegistry") {
    Completion<MethodResponse> outcome;
    manager_.executeJSWithResult(
        tileId, stringArgument(arguments, "script").value_or(""),
        [outcome](MethodResponse response) mutable { outcome.resolve(std::move(response)); });
    MethodResponse response = co_await outcome;
    if (auto* failure = std::get_if<MethodFailure>(&response))
      throw MethodCallError(failure->code, failure->message, failure->details);
    co_return std::get<MethodSuccess>(response).result;
  } else {
    throw MethodNotImplementedError(method);
  }
  co_return Value();
}

}  // namespace quill
