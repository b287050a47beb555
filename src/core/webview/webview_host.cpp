/*
 * Turns typed calls into messages on the method channel, and the host's messages into events on
 * streams. Going out, a method packs its arguments into a record, encodes it and awaits the reply
 * on channel_, either through call() or directly when the reply carries an answer. Coming in, the
 * handler set by the constructor passes each message to handleMethodCall, which picks a branch by
 * method name, decodes the record and emits it; listeners hear it on a later turn of the loop. The
 * channel and the loop are held by reference, so both must outlive this object.
 */
#include "core/webview/webview_host.h"

#include <stdexcept>

#include "base/utils/debug_log.h"
#include "base/utils/url_utils.h"

namespace quill {

// Every stream gets the same loop, which is what keeps events of different streams in the order
// they were emitted. A stream posting to another loop would lose that order.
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
      dialogWaitingEvents_(loop),
      titleEvents_(loop),
      faviconEvents_(loop),
      linkHoverEvents_(loop),
      connectionSecurityEvents_(loop),
      loadProgressEvents_(loop),
      audioStateEvents_(loop),
      readerStateEvents_(loop) {
  // Each event is answered with a null value once handled, also one whose method is unknown. What
  // handleMethodCall throws passes through the co_await to the channel.
  channel_.setMethodCallHandler([this](MethodCall call) -> Task<Value> {
    co_await handleMethodCall(std::move(call));
    co_return Value();
  });
}

WebViewHost::~WebViewHost() {
  // The handler holds a bare `this`, so it has to be gone before the streams are destroyed; a
  // later event would otherwise emit on dead members.
  channel_.clearMethodCallHandler();
}

// Announces a load the app itself asks for, on the stream that also carries the host's navigation
// events, so listeners see both in one order.
void WebViewHost::emitRequest(const std::string& tileId, const std::string& url) {
  navigationEvents_.emit(NavigationEvent{tileId, url, NavigationState::request, std::nullopt});
}

// Waits for the reply and discards its content; a failure is thrown to whoever awaits the task.
// `method` is kept as a bare pointer while the task exists, so pass a constant, as the callers
// here do.
Task<void> WebViewHost::call(const char* method, Value arguments) {
  co_await channel_.invokeMethod(method, std::move(arguments));
}

// This and the other forwarders are not coroutines: they encode at once and return the task of
// call(), which owns the encoded value. Their own parameters may therefore go away while the task
// is still pending.
Task<void> WebViewHost::callWithTileId(const char* method, std::string tileId) {
  return call(method, TileArguments{std::move(tileId)}.encode());
}

Task<void> WebViewHost::createWebView(std::string tileId, std::string url, std::int64_t profileId,
                                      std::string sessionState, double zoom) {
  // Has to come before the moves below, which empty both strings. A view created without a URL
  // announces no request.
  if (!url.empty()) emitRequest(tileId, url);
  CreateWebViewArguments arguments{std::move(tileId), std::move(url), ProfileId(profileId),
                                   std::move(sessionState), std::nullopt};
  // The field stays unset at the default: 1.0 sends no zoom, 1.25 sends 1.25. The exact comparison
  // works because 1.0 has an exact double value.
  if (zoom != 1.0) arguments.zoom = zoom;
  return call(CreateWebViewArguments::kMethod, arguments.encode());
}

Task<void> WebViewHost::navigate(std::string tileId, std::string url) {
  // Emitted when navigate() is called, not when its task is awaited, and not taken back if the
  // host then fails. Unlike createWebView(), an empty URL is announced too.
  emitRequest(tileId, url);
  return call(NavigateArguments::kMethod, NavigateArguments{tileId, url}.encode());
}

Task<std::string> WebViewHost::disposeWebView(std::string tileId) {
  // Named ahead of the co_await for the reason given in listSavedLogins(); keep this shape in each
  // method that awaits the channel directly.
  Value arguments = TileArguments{std::move(tileId)}.encode();
  const Value reply =
      co_await channel_.invokeMethod(webview_method::kDisposeWebView, std::move(arguments));
  co_return SessionStateReply::decode(reply).sessionState;
}

// Returns the whole record rather than only the state, since the view may have stayed and the
// caller has to tell the two outcomes apart.
Task<SleepWebViewReply> WebViewHost::sleepWebView(std::string tileId) {
  Value arguments = TileArguments{std::move(tileId)}.encode();
  const Value reply =
      co_await channel_.invokeMethod(webview_method::kSleepWebView, std::move(arguments));
  co_return SleepWebViewReply::decode(reply);
}

// Decodes the same reply record as disposeWebView(), so createWebView() can take the text of
// either.
Task<std::string> WebViewHost::sessionState(std::string tileId) {
  Value arguments = TileArguments{std::move(tileId)}.encode();
  const Value reply =
      co_await channel_.invokeMethod(webview_method::kSessionState, std::move(arguments));
  co_return SessionStateReply::decode(reply).sessionState;
}
Task<void> WebViewHost::goBack(std::string tileId) {
  return callWithTileId(webview_method::kGoBack, std::move(tileId));
}
Task<void> WebViewHost::goForward(std::string tileId) {
  return callWithTileId(webview_method::kGoForward, std::move(tileId));
}
Task<void> WebViewHost::reload(std::string tileId) {
  return callWithTileId(webview_method::kReload, std::move(tileId));
}
Task<void> WebViewHost::reloadBypassingCache(std::string tileId) {
  // reload() sends just the tile id; the second field, set here, is what asks for the cache to be
  // bypassed.
  return call(ReloadArguments::kMethod, ReloadArguments{std::move(tileId), true}.encode());
}
Task<void> WebViewHost::setProfiles(std::vector<ProfileName> profiles) {
  return call(SetProfilesArguments::kMethod, SetProfilesArguments{std::move(profiles)}.encode());
}
Task<void> WebViewHost::awaitContentFilters() {
  // The wait belongs to no single tile, so the id is sent empty; toggleMaximize() does the same.
  return callWithTileId(webview_method::kAwaitContentFilters, "");
}
Task<void> WebViewHost::setContentFilters(SetContentFiltersArguments filters) {
  return call(SetContentFiltersArguments::kMethod, filters.encode());
}
Task<void> WebViewHost::setBlockingAllowances(SetBlockingAllowancesArguments allowances) {
  return call(SetBlockingAllowancesArguments::kMethod, allowances.encode());
}
Task<void> WebViewHost::reloadWithoutBlocking(std::string tileId) {
  return callWithTileId(webview_method::kReloadWithoutBlocking, std::move(tileId));
}
Task<void> WebViewHost::stopLoading(std::string tileId) {
  return callWithTileId(webview_method::kStopLoading, std::move(tileId));
}
Task<void> WebViewHost::setActiveTile(std::string tileId) {
  return callWithTileId(webview_method::kSetActiveTile, std::move(tileId));
}
Task<void> WebViewHost::acceptCertificate(std::string tileId) {
  return callWithTileId(webview_method::kAcceptCertificate, std::move(tileId));
}

Task<void> WebViewHost::stopPage(std::string tileId) {
  return callWithTileId(webview_method::kStopPage, std::move(tileId));
}
Task<void> WebViewHost::toggleMaximize() {
  return callWithTileId(webview_method::kToggleMaximize, "");
}
Task<void> WebViewHost::clearCredentials() {
  return call(ClearCredentialsArguments::kMethod, ClearCredentialsArguments{}.encode());
}

Task<void> WebViewHost::findInPage(std::string tileId, std::string query, FindStep step,
                                   int maxMatches) {
  // The reply carries no matches: what was found arrives separately, as events on findResults().
  return call(FindInPageArguments::kMethod,
              FindInPageArguments{std::move(tileId), std::move(query), step, maxMatches}.encode());
}

Task<void> WebViewHost::stopFind(std::string tileId) {
  return callWithTileId(webview_method::kStopFind, std::move(tileId));
}

Task<void> WebViewHost::setMuted(std::string tileId, bool muted) {
  return call(SetMutedArguments::kMethod, SetMutedArguments{std::move(tileId), muted}.encode());
}

Task<void> WebViewHost::showReader(ShowReaderArguments look) {
  return call(ShowReaderArguments::kMethod, look.encode());
}

Task<void> WebViewHost::leaveReader(std::string tileId) {
  return callWithTileId(webview_method::kLeaveReader, std::move(tileId));
}

Task<void> WebViewHost::setZoom(std::string tileId, double zoom) {
  // Sends 1.0 as well, unlike createWebView(): a view that already has another level could not be
  // set back to the default otherwise.
  return call(SetZoomArguments::kMethod, SetZoomArguments{std::move(tileId), zoom}.encode());
}

Task<void> WebViewHost::printPage(std::string tileId) {
  return callWithTileId(webview_method::kPrintPage, std::move(tileId));
}

Task<void> WebViewHost::leavePageFullScreen(std::string tileId) {
  return callWithTileId(webview_method::kLeavePageFullScreen, std::move(tileId));
}

Task<SavedLoginsReply> WebViewHost::listSavedLogins(ProfileId profileId) {
  // Built before the co_await: a temporary inside it is destroyed twice by this compiler.
  Value arguments = ListSavedLoginsArguments{profileId}.encode();
  const Value reply =
      co_await channel_.invokeMethod(ListSavedLoginsArguments::kMethod, std::move(arguments));
  co_return SavedLoginsReply::decode(reply);
}

Task<SavedLoginsReply> WebViewHost::deleteSavedLogins(ProfileId profileId,
                                                      std::optional<SavedLoginEntry> only) {
  // Without an entry in `only`, all of the profile's logins go. The reply has the form
  // listSavedLogins() returns, so one piece of code can show either.
  Value arguments = DeleteSavedLoginsArguments{profileId, std::move(only)}.encode();
  const Value reply =
      co_await channel_.invokeMethod(DeleteSavedLoginsArguments::kMethod, std::move(arguments));
  co_return SavedLoginsReply::decode(reply);
}

Task<void> WebViewHost::showInspector(std::string tileId) {
  return callWithTileId(webview_method::kShowInspector, std::move(tileId));
}

Task<void> WebViewHost::savePage(std::string tileId, std::string path) {
  return call(SavePageArguments::kMethod,
              SavePageArguments{std::move(tileId), std::move(path)}.encode());
}

Task<std::string> WebViewHost::capturePageSource(std::string tileId) {
  Value arguments = TileArguments{std::move(tileId)}.encode();
  const Value reply =
      co_await channel_.invokeMethod(webview_method::kCapturePageSource, std::move(arguments));
  co_return PageSourceReply::decode(reply).url;
}

Task<void> WebViewHost::clearAllWebsiteData(std::vector<std::int64_t> profileIds) {
  ClearAllWebsiteDataArguments arguments;
  // Wraps each plain number in the channel's id type. An empty list is not held back: the call
  // goes out with no ids.
  for (std::int64_t id : profileIds) arguments.profileIds.emplace_back(id);
  return call(ClearAllWebsiteDataArguments::kMethod, arguments.encode());
}

Task<void> WebViewHost::setLoggingEnabled(bool enabled) {
  // The await has to sit inside the try, so this cannot simply return call() as its neighbours do:
  // the failure would then surface in the caller's co_await, after the try was left.
  try {
    Value arguments = SetLoggingEnabledArguments{enabled}.encode();
    co_await channel_.invokeMethod(SetLoggingEnabledArguments::kMethod, std::move(arguments));
  } catch (const std::exception&) {
    // Logging is a nicety: a host that cannot take the flag changes nothing.
  }
}

Task<void> WebViewHost::answerPermission(std::string tileId, std::int64_t requestId, bool allow) {
  // `requestId` ties the answer to one event from permissionRequests(), as a tile may have more
  // than one request.
  return call(AnswerPermissionArguments::kMethod,
              AnswerPermissionArguments{std::move(tileId), requestId, allow}.encode());
}

Task<void> WebViewHost::setNotificationPermissions(std::int64_t profileId,
                                                   std::vector<std::string> allowed,
                                                   std::vector<std::string> denied) {
  return call(SetNotificationPermissionsArguments::kMethod,
              SetNotificationPermissionsArguments{ProfileId(profileId), std::move(allowed),
                                                  std::move(denied)}
                  .encode());
}

Task<void> WebViewHost::notificationClicked(std::string tileId, std::int64_t notificationId) {
  return call(NotificationClickedArguments::kMethod,
              NotificationClickedArguments{std::move(tileId), notificationId}.encode());
}

Task<void> WebViewHost::decideDownload(std::string downloadId, std::string destination) {
  return call(DecideDownloadArguments::kMethod,
              DecideDownloadArguments{std::move(downloadId), std::move(destination)}.encode());
}

Task<void> WebViewHost::cancelDownload(std::string downloadId) {
  return call(CancelDownloadArguments::kMethod,
              CancelDownloadArguments{std::move(downloadId)}.encode());
}

Task<void> WebViewHost::retryDownload(std::string downloadId, std::string url,
                                      std::int64_t profileId) {
  // Progress of the new attempt comes through downloadEvents(), where listeners find it by the id
  // they already know.
  return call(
      RetryDownloadArguments::kMethod,
      RetryDownloadArguments{std::move(downloadId), std::move(url), ProfileId(profileId)}.encode());
}

// Callers name Record, while Event is deduced from the stream. The body can stay out of the header
// because handleMethodCall, in this file, is its only user.
template <typename Record, typename Event>
void WebViewHost::emitDecoded(EventStream<Event>& stream, const Value& arguments,
                              const std::string& method) {
  // Must precede the decoding: arguments that are neither null nor a map are refused here, with
  // the method's name at hand for the error.
  record_fields::requireNullOrMap(arguments, method);
  if (!arguments.isNull()) stream.emit(Record::decode(arguments));
}

// Runs at most one branch per event. An unknown method matches none and completes normally, so the
// host gets the same reply as for a handled event, while a record that cannot be decoded throws.
// Many branches drop a record with an empty tile id, because listeners could not tell which tile
// it concerns.
Task<void> WebViewHost::handleMethodCall(MethodCall call) {
  namespace event = webview_event;
  // Both references point into `call`, which the coroutine keeps as its own copy, so they stay
  // valid to the end of the body.
  const std::string& method = call.method;
  const Value& arguments = call.arguments;
  if (method == event::kNavigationError) {
    NavigationError error = NavigationError::decode(arguments);
    // Logged before the move below empties the record. The URL goes through redactUrlPassword
    // first, as the line may end up on standard output. An error without a code leaves that place
    // blank, as in "code= message=".
    debugLog("Navigation error tile=" + error.tileId + " url=" + redactUrlPassword(error.url) +
             " domain=" + error.domain + " code=" +
             (error.code ? std::to_string(*error.code) : "") + " message=" + error.message);
    navigationErrors_.emit(std::move(error));
  } else if (method == event::kNavigationEvent) {
    emitDecoded<NavigationEvent>(navigationEvents_, arguments, method);
  } else if (method == event::kNativeModifierDown) {
    // Press and release share one stream, true for down and false for up. The arguments are not
    // looked at.
    nativeModifierEvents_.emit(true);
  } else if (method == event::kNativeModifierUp) {
    nativeModifierEvents_.emit(false);
  } else if (method == event::kFullScreenChanged) {
    // Listeners get just the flag: this change names no tile, unlike the page's own full screen
    // further down.
    fullScreenEvents_.emit(FullScreenChange::decode(arguments).isFullScreen);
  } else if (method == event::kWebViewFocus) {
    WebViewFocus focus = WebViewFocus::decode(arguments);
    if (!focus.tileId.empty()) webviewFocusEvents_.emit(std::move(focus.tileId));
  } else if (method == event::kNewTileRequest) {
    NewTileRequest request = NewTileRequest::decode(arguments);
    // Both parts are needed: a request with a URL but no source tile is dropped, and so is one
    // with a source but no URL.
    if (!request.sourceTileId.empty() && !request.url.empty())
      newTileRequestEvents_.emit(std::move(request));
  } else if (method == event::kPageScrolled) {
    PageScroll scroll = PageScroll::decode(arguments);
    if (!scroll.tileId.empty()) pageScrollEvents_.emit(std::move(scroll.tileId));
  } else if (method == event::kPermissionRequest) {
    emitDecoded<PermissionRequest>(permissionRequests_, arguments, method);
  } else if (method == event::kPermissionWithdrawn) {
    emitDecoded<PermissionWithdrawal>(permissionWithdrawals_, arguments, method);
  } else if (method == event::kWebNotification) {
    emitDecoded<WebNotificationEvent>(webNotificationEvents_, arguments, method);
  } else if (method == event::kDownloadEvent) {
    emitDecoded<DownloadEvent>(downloadEvents_, arguments, method);
  } else if (method == event::kFindResult) {
    FindResult result = FindResult::decode(arguments);
    if (!result.tileId.empty()) findResults_.emit(std::move(result));
  } else if (method == event::kZoomStep) {
    ZoomStep step = ZoomStep::decode(arguments);
    // Zero steps would leave the zoom as it is, so such an event is dropped: steps of 1 pass,
    // steps of 0 do not.
    if (!step.tileId.empty() && step.steps != 0) zoomSteps_.emit(std::move(step));
  } else if (method == event::kPageFullScreenChanged) {
    PageFullScreenChange change = PageFullScreenChange::decode(arguments);
    if (!change.tileId.empty()) pageFullScreenEvents_.emit(std::move(change));
  } else if (method == event::kPageResponsivenessChanged) {
    PageResponsiveness change = PageResponsiveness::decode(arguments);
    if (!change.tileId.empty()) responsivenessEvents_.emit(std::move(change));
  } else if (method == event::kPageDialogWaiting) {
    PageDialogWaiting waiting = PageDialogWaiting::decode(arguments);
    if (!waiting.tileId.empty()) dialogWaitingEvents_.emit(std::move(waiting));
  } else if (method == event::kTitleChanged) {
    TitleChange change = TitleChange::decode(arguments);
    // Title, icon and hovered link each have their own record but leave as TileText. Only the id
    // is checked, so a page whose title became empty is still reported.
    if (!change.tileId.empty())
      titleEvents_.emit(TileText{std::move(change.tileId), std::move(change.title)});
  } else if (method == event::kFaviconChanged) {
    FaviconChange change = FaviconChange::decode(arguments);
    if (!change.tileId.empty())
      faviconEvents_.emit(TileText{std::move(change.tileId), std::move(change.pngBase64)});
  } else if (method == event::kLinkHovered) {
    LinkHover hover = LinkHover::decode(arguments);
    // The empty URL has to get through, as it is how listeners learn that the pointer left the
    // link.
    if (!hover.tileId.empty())
      linkHoverEvents_.emit(TileText{std::move(hover.tileId), std::move(hover.url)});
  } else if (method == event::kConnectionSecurity) {
    ConnectionSecurityReport report = ConnectionSecurityReport::decode(arguments);
    if (!report.tileId.empty()) connectionSecurityEvents_.emit(std::move(report));
  } else if (method == event::kLoadProgress) {
    LoadProgress progress = LoadProgress::decode(arguments);
    if (!progress.tileId.empty()) loadProgressEvents_.emit(std::move(progress));
  } else if (method == event::kAudioState) {
    AudioState state = AudioState::decode(arguments);
    if (!state.tileId.empty()) audioStateEvents_.emit(std::move(state));
  } else if (method == event::kReaderState) {
    ReaderState state = ReaderState::decode(arguments);
    if (!state.tileId.empty()) readerStateEvents_.emit(std::move(state));
  } else if (method == event::kNativePing) {
    debugLog("Received nativePing from Linux");
    // The ping travels as a navigation event with an empty tile id and URL, so listeners on that
    // stream must look at the state before using either.
    navigationEvents_.emit(NavigationEvent{"", "", NavigationState::nativePing, std::nullopt});
  }
  // With no co_await in the body, this statement is what makes the function a coroutine and gives
  // the caller a finished Task.
  co_return;
}

// Closing is final and may be repeated: a closed stream ignores emit() and hands new listeners an
// empty subscription. Events already posted but not yet delivered are dropped as well. The channel
// handler stays set until the destructor, so the host still gets replies, and calls to the host
// still go out. A new stream needs a line here besides its member, accessor and place in the
// constructor.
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
  dialogWaitingEvents_.close();
  titleEvents_.close();
  faviconEvents_.close();
  linkHoverEvents_.close();
  connectionSecurityEvents_.close();
  loadProgressEvents_.close();
  audioStateEvents_.close();
  readerStateEvents_.close();
}

}  // namespace quill
