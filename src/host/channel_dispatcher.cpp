#include "host/channel_dispatcher.h"

#include "core/async/completion.h"

namespace quill {
namespace {

// Keys are read with a kind test: a value of another kind counts as absent.
std::optional<std::string> stringArgument(const Value& arguments, std::string_view key) {
  const Value& value = arguments[key];
  return value.isString() ? std::optional(value.asString()) : std::nullopt;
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

}  // namespace

ChannelDispatcher::ChannelDispatcher(BrowserWebViewManager& manager,
                                     std::function<void()> toggleMaximize)
    : manager_(manager), toggleMaximize_(std::move(toggleMaximize)) {}

Task<Value> ChannelDispatcher::handle(MethodCall call) {
  const Value& arguments = call.arguments;
  if (!arguments.isStringKeyedMap()) throw MethodCallError("bad_args", Value("Missing args"));
  const std::string tileId = stringArgument(arguments, "tileId").value_or("");
  const std::string& method = call.method;

  if (method == "toggleMaximize") {
    if (toggleMaximize_) toggleMaximize_();
  } else if (method == "createWebView") {
    manager_.ensureWebView(tileId, stringArgument(arguments, "url"),
                           stringArgument(arguments, "profileId").value_or("1"),
                           stringArgument(arguments, "sessionState").value_or(""));
  } else if (method == "disposeWebView") {
    std::string sessionState = manager_.disposeWebView(tileId);
    if (!sessionState.empty()) co_return Value::map({{"sessionState", std::move(sessionState)}});
  } else if (method == "navigate") {
    manager_.navigate(tileId, stringArgument(arguments, "url").value_or(""));
  } else if (method == "goBack") {
    manager_.goBack(tileId);
  } else if (method == "goForward") {
    manager_.goForward(tileId);
  } else if (method == "reload") {
    const Value& bypassCache = arguments["bypassCache"];
    manager_.reload(tileId, bypassCache.isBool() && bypassCache.asBool());
  } else if (method == "setProfiles") {
    std::vector<std::pair<std::string, std::string>> profiles;
    const Value& list = arguments["profiles"];
    if (list.isList()) {
      for (const Value& profile : list.asList()) {
        if (!profile.isStringKeyedMap()) continue;
        auto id = stringArgument(profile, "id");
        auto label = stringArgument(profile, "label");
        if (id && label) profiles.emplace_back(*id, *label);
      }
    }
    manager_.setProfiles(std::move(profiles));
  } else if (method == "stopLoading") {
    manager_.stopLoading(tileId);
  } else if (method == "clearCredentials") {
    const Value& port = arguments["port"];
    manager_.clearCredentials(
        stringArgument(arguments, "host"),
        port.isInt() ? std::optional(static_cast<int>(port.asInt())) : std::nullopt);
  } else if (method == "clearAllWebsiteData") {
    Completion<Done> cleared;
    manager_.clearAllWebsiteData(stringList(arguments, "profileIds"),
                                 [cleared]() mutable { cleared.resolve(Done{}); });
    co_await cleared;
  } else if (method == "setLoggingEnabled") {
    const Value& enabled = arguments["enabled"];
    manager_.log().setEnabled(enabled.isBool() ? enabled.asBool() : true);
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
