#include "core/webview/webview_host.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

#include "core/utils/debug_log.h"
#include "core/utils/url_utils.h"

namespace quill {
namespace {

// Events whose arguments are neither null nor a map are refused (the host gets an error reply).
void requireNullOrMap(const MethodCall& call) {
  if (!call.arguments.isNull() && !call.arguments.isMap())
    throw std::invalid_argument(call.method + ": arguments must be a map");
}

// The value under the key, or the empty text when it is null or absent.
Value valueOrEmptyText(const Value& arguments, std::string_view key) {
  const Value& value = arguments[key];
  return value.isNull() ? Value("") : value;
}

std::string textOrEmpty(const Value& arguments, std::string_view key) {
  const Value& value = arguments[key];
  return value.isNull() ? std::string() : value.toText();
}

// A profile id sent as its decimal text; anything else counts as none.
std::optional<std::int64_t> profileIdOf(const Value& value) {
  if (value.isInt()) return value.asInt();
  if (!value.isString()) return std::nullopt;
  const std::string& text = value.asString();
  std::int64_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

}  // namespace

WebViewHost::WebViewHost(ChannelEndpoint& channel, EventLoop& loop)
    : channel_(channel),
      navigationEvents_(loop),
      navigationErrors_(loop),
      nativeModifierEvents_(loop),
      fullScreenEvents_(loop),
      webviewFocusEvents_(loop),
      newTileRequestEvents_(loop),
      pageScrollEvents_(loop),
      permissionRequests_(loop),
      permissionWithdrawals_(loop),
      webNotificationEvents_(loop),
      downloadEvents_(loop),
      findResults_(loop),
      zoomSteps_(loop),
      pageFullScreenEvents_(loop),
      responsivenessEvents_(loop),
      titleEvents_(loop),
      linkHoverEvents_(loop) {
  channel_.setMethodCallHandler([this](MethodCall call) -> Task<Value> {
    co_await handleMethodCall(std::move(call));
    co_return Value();
  });
}

WebViewHost::~WebViewHost() {
  channel_.clearMethodCallHandler();
}

void WebViewHost::emitRequest(const std::string& tileId, const std::string& url) {
  navigationEvents_.emit(Value::map({{"tileId", tileId}, {"url", url}, {"state", "request"}}));
}

Task<void> WebViewHost::createWebView(std::string tileId, std::string url, std::int64_t profileId,
                                      std::string sessionState, double zoom) {
  if (!url.empty()) emitRequest(tileId, url);
  // Built before the co_await: GCC 12 cannot keep an initializer list across a suspension.
  Value arguments =
      Value::map({{"tileId", tileId}, {"url", url}, {"profileId", std::to_string(profileId)}});
  if (!sessionState.empty()) arguments.set("sessionState", std::move(sessionState));
  if (zoom != 1.0) arguments.set("zoom", zoom);
  co_await channel_.invokeMethod("createWebView", std::move(arguments));
}

Task<void> WebViewHost::navigate(std::string tileId, std::string url) {
  emitRequest(tileId, url);
  Value arguments = Value::map({{"tileId", tileId}, {"url", url}});
  co_await channel_.invokeMethod("navigate", std::move(arguments));
}

Task<void> WebViewHost::callWithTileId(const char* method, std::string tileId) {
  Value arguments = Value::map({{"tileId", std::move(tileId)}});
  co_await channel_.invokeMethod(method, std::move(arguments));
}

namespace {

// The state as the host answers it: {"sessionState": text}, or the text alone; anything else
// (an older host answers nothing) is no state.
std::string sessionStateOf(const Value& reply) {
  const Value& state = reply.isMap() ? reply["sessionState"] : reply;
  return state.isString() ? state.asString() : std::string();
}

}  // namespace

Task<std::string> WebViewHost::disposeWebView(std::string tileId) {
  Value arguments = Value::map({{"tileId", std::move(tileId)}});
  const Value reply = co_await channel_.invokeMethod("disposeWebView", std::move(arguments));
  co_return sessionStateOf(reply);
}

Task<std::string> WebViewHost::sessionState(std::string tileId) {
  Value arguments = Value::map({{"tileId", std::move(tileId)}});
  const Value reply = co_await channel_.invokeMethod("sessionState", std::move(arguments));
  co_return sessionStateOf(reply);
}
Task<void> WebViewHost::goBack(std::string tileId) {
  return callWithTileId("goBack", std::move(tileId));
}
Task<void> WebViewHost::goForward(std::string tileId) {
  return callWithTileId("goForward", std::move(tileId));
}
Task<void> WebViewHost::reload(std::string tileId) {
  return callWithTileId("reload", std::move(tileId));
}
Task<void> WebViewHost::reloadBypassingCache(std::string tileId) {
  Value arguments = Value::map({{"tileId", std::move(tileId)}, {"bypassCache", true}});
  co_await channel_.invokeMethod("reload", std::move(arguments));
}
Task<void> WebViewHost::setProfiles(std::vector<ProfileName> profiles) {
  ValueList list;
  for (const ProfileName& profile : profiles)
    list.push_back(Value::map({{"id", std::to_string(profile.id)}, {"label", profile.label}}));
  Value arguments = Value::map({{"tileId", ""}, {"profiles", std::move(list)}});
  co_await channel_.invokeMethod("setProfiles", std::move(arguments));
}
Task<void> WebViewHost::stopLoading(std::string tileId) {
  return callWithTileId("stopLoading", std::move(tileId));
}
Task<void> WebViewHost::stopPage(std::string tileId) {
  return callWithTileId("stopPage", std::move(tileId));
}
// Window- and app-wide calls carry an empty tile id: the host refuses arguments that are not a
// map.
Task<void> WebViewHost::toggleMaximize() {
  return callWithTileId("toggleMaximize", "");
}
Task<void> WebViewHost::clearCredentials() {
  return callWithTileId("clearCredentials", "");
}

Task<void> WebViewHost::findInPage(std::string tileId, std::string query, FindStep step,
                                   int maxMatches) {
  const char* direction = step == FindStep::next       ? "next"
                          : step == FindStep::previous ? "previous"
                                                       : "first";
  Value arguments = Value::map({{"tileId", std::move(tileId)},
                                {"query", std::move(query)},
                                {"direction", direction},
                                {"maxMatches", static_cast<std::int64_t>(maxMatches)}});
  co_await channel_.invokeMethod("findInPage", std::move(arguments));
}

Task<void> WebViewHost::stopFind(std::string tileId) {
  return callWithTileId("stopFind", std::move(tileId));
}

Task<void> WebViewHost::setZoom(std::string tileId, double zoom) {
  Value arguments = Value::map({{"tileId", std::move(tileId)}, {"zoom", zoom}});
  co_await channel_.invokeMethod("setZoom", std::move(arguments));
}

Task<void> WebViewHost::printPage(std::string tileId) {
  return callWithTileId("printPage", std::move(tileId));
}

Task<void> WebViewHost::leavePageFullScreen(std::string tileId) {
  return callWithTileId("leavePageFullScreen", std::move(tileId));
}

Task<void> WebViewHost::clearAllWebsiteData(std::vector<std::int64_t> profileIds) {
  ValueList ids;
  for (std::int64_t id : profileIds) ids.emplace_back(std::to_string(id));
  Value arguments = Value::map({{"tileId", ""}, {"profileIds", std::move(ids)}});
  co_await channel_.invokeMethod("clearAllWebsiteData", std::move(arguments));
}

Task<void> WebViewHost::setLoggingEnabled(bool enabled) {
  try {
    Value arguments = Value::map({{"enabled", enabled}});
    co_await channel_.invokeMethod("setLoggingEnabled", std::move(arguments));
  } catch (const std::exception&) {
    // Logging is a nicety: a host that cannot take the flag changes nothing.
  }
}

Task<void> WebViewHost::answerPermission(std::string tileId, std::int64_t requestId, bool allow) {
  Value arguments = Value::map({{"tileId", tileId}, {"requestId", requestId}, {"allow", allow}});
  co_await channel_.invokeMethod("answerPermission", std::move(arguments));
}

namespace {
ValueList textList(const std::vector<std::string>& texts) {
  ValueList list;
  for (const std::string& text : texts) list.emplace_back(text);
  return list;
}
}  // namespace

Task<void> WebViewHost::setNotificationPermissions(std::int64_t profileId,
                                                   std::vector<std::string> allowed,
                                                   std::vector<std::string> denied) {
  Value arguments = Value::map({{"tileId", ""},
                                {"profileId", std::to_string(profileId)},
                                {"allowed", textList(allowed)},
                                {"denied", textList(denied)}});
  co_await channel_.invokeMethod("setNotificationPermissions", std::move(arguments));
}

Task<void> WebViewHost::notificationClicked(std::string tileId, std::int64_t notificationId) {
  Value arguments = Value::map({{"tileId", tileId}, {"notificationId", notificationId}});
  co_await channel_.invokeMethod("notificationClicked", std::move(arguments));
}

Task<void> WebViewHost::decideDownload(std::string downloadId, std::string destination) {
  Value arguments =
      Value::map({{"tileId", ""}, {"downloadId", downloadId}, {"destination", destination}});
  co_await channel_.invokeMethod("decideDownload", std::move(arguments));
}

Task<void> WebViewHost::cancelDownload(std::string downloadId) {
  Value arguments = Value::map({{"tileId", ""}, {"downloadId", downloadId}});
  co_await channel_.invokeMethod("cancelDownload", std::move(arguments));
}

Task<void> WebViewHost::retryDownload(std::string downloadId, std::string url,
                                      std::int64_t profileId) {
  Value arguments = Value::map({{"tileId", ""},
                                {"downloadId", downloadId},
                                {"url", url},
                                {"profileId", std::to_string(profileId)}});
  co_await channel_.invokeMethod("retryDownload", std::move(arguments));
}

Task<void> WebViewHost::handleMethodCall(MethodCall call) {
  const std::string& method = call.method;
  const Value& arguments = call.arguments;
  if (method == "navigationError") {
    requireNullOrMap(call);
    Value record = Value::map({});
    for (const char* key : {"tileId", "url", "failingUrl", "domain", "code", "message"})
      record.set(key, valueOrEmptyText(arguments, key));
    debugLog("Navigation error tile=" + record["tileId"].toText() + " url=" +
             redactUrlPassword(record["url"].toText()) + " domain=" + record["domain"].toText() +
             " code=" + record["code"].toText() + " message=" + record["message"].toText());
    navigationErrors_.emit(std::move(record));
  } else if (method == "navigationEvent") {
    requireNullOrMap(call);
    if (arguments.isNull()) co_return;
    Value record = Value::map({{"tileId", valueOrEmptyText(arguments, "tileId")},
                               {"url", valueOrEmptyText(arguments, "url")},
                               {"state", valueOrEmptyText(arguments, "state")}});
    if (!arguments["status"].isNull()) record.set("status", arguments["status"]);
    navigationEvents_.emit(std::move(record));
  } else if (method == "nativeModifierDown") {
    nativeModifierEvents_.emit(true);
  } else if (method == "nativeModifierUp") {
    nativeModifierEvents_.emit(false);
  } else if (method == "fullScreenChanged") {
    requireNullOrMap(call);
    const Value& isFullScreen = arguments["isFullScreen"];
    if (!isFullScreen.isNull() && !isFullScreen.isBool())
      throw std::invalid_argument("fullScreenChanged: isFullScreen must be a boolean");
    fullScreenEvents_.emit(isFullScreen.isBool() && isFullScreen.asBool());
  } else if (method == "webviewFocus") {
    requireNullOrMap(call);
    std::string tileId = textOrEmpty(arguments, "tileId");
    if (!tileId.empty()) webviewFocusEvents_.emit(std::move(tileId));
  } else if (method == "newTileRequest") {
    requireNullOrMap(call);
    NewTileRequest request;
    request.sourceTileId = textOrEmpty(arguments, "sourceTileId");
    request.url = textOrEmpty(arguments, "url");
    const Value& background = arguments["background"];
    request.background = background.isBool() && background.asBool();
    request.profileId = profileIdOf(arguments["profileId"]);
    if (!request.sourceTileId.empty() && !request.url.empty())
      newTileRequestEvents_.emit(std::move(request));
  } else if (method == "pageScrolled") {
    requireNullOrMap(call);
    std::string tileId = textOrEmpty(arguments, "tileId");
    if (!tileId.empty()) pageScrollEvents_.emit(std::move(tileId));
  } else if (method == "permissionRequest") {
    requireNullOrMap(call);
    if (arguments.isMap()) permissionRequests_.emit(arguments);
  } else if (method == "permissionWithdrawn") {
    requireNullOrMap(call);
    if (arguments.isMap()) permissionWithdrawals_.emit(arguments);
  } else if (method == "webNotification") {
    requireNullOrMap(call);
    if (arguments.isMap()) webNotificationEvents_.emit(arguments);
  } else if (method == "downloadEvent") {
    requireNullOrMap(call);
    if (arguments.isMap()) downloadEvents_.emit(arguments);
  } else if (method == "findResult") {
    requireNullOrMap(call);
    const Value& count = arguments["matchCount"];
    FindResult result{textOrEmpty(arguments, "tileId"), textOrEmpty(arguments, "query"),
                      count.isInt() ? static_cast<int>(std::clamp<std::int64_t>(
                                          count.asInt(), 0, std::numeric_limits<int>::max()))
                                    : 0};
    if (!result.tileId.empty()) findResults_.emit(std::move(result));
  } else if (method == "zoomStep") {
    requireNullOrMap(call);
    const Value& steps = arguments["steps"];
    ZoomStep step{textOrEmpty(arguments, "tileId"), steps.isInt() ? (steps.asInt() > 0   ? 1
                                                                     : steps.asInt() < 0 ? -1
                                                                                         : 0)
                                                                  : 0};
    if (!step.tileId.empty() && step.steps != 0) zoomSteps_.emit(std::move(step));
  } else if (method == "pageFullScreenChanged") {
    requireNullOrMap(call);
    const Value& isFullScreen = arguments["isFullScreen"];
    PageFullScreenChange change{textOrEmpty(arguments, "tileId"),
                                isFullScreen.isBool() && isFullScreen.asBool()};
    if (!change.tileId.empty()) pageFullScreenEvents_.emit(std::move(change));
  } else if (method == "pageResponsivenessChanged") {
    requireNullOrMap(call);
    const Value& responsive = arguments["responsive"];
    if (!responsive.isBool())
      throw std::invalid_argument("pageResponsivenessChanged: responsive must be a boolean");
    PageResponsiveness change{textOrEmpty(arguments, "tileId"), responsive.asBool()};
    if (!change.tileId.empty()) responsivenessEvents_.emit(std::move(change));
  } else if (method == "titleChanged" || method == "linkHovered") {
    requireNullOrMap(call);
    TileText text{textOrEmpty(arguments, "tileId"),
                  textOrEmpty(arguments, method == "titleChanged" ? "title" : "url")};
    if (text.tileId.empty()) co_return;
    (method == "titleChanged" ? titleEvents_ : linkHoverEvents_).emit(std::move(text));
  } else if (method == "nativePing") {
    debugLog("Received nativePing from Linux");
    navigationEvents_.emit(Value::map({{"tileId", ""}, {"url", ""}, {"state", "nativePing"}}));
  }
  co_return;
}

void WebViewHost::dispose() {
  navigationEvents_.close();
  navigationErrors_.close();
  nativeModifierEvents_.close();
  fullScreenEvents_.close();
  webviewFocusEvents_.close();
  newTileRequestEvents_.close();
  pageScrollEvents_.close();
  permissionRequests_.close();
  permissionWithdrawals_.close();
  webNotificationEvents_.close();
  downloadEvents_.close();
  findResults_.close();
  zoomSteps_.close();
  pageFullScreenEvents_.close();
  responsivenessEvents_.close();
  titleEvents_.close();
  linkHoverEvents_.close();
}

}  // namespace quill
