#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/async/task.h"
#include "base/channel/method_channel.h"
#include "base/channel/webview_calls.h"
#include "base/channel/webview_events.h"
#include "core/webview/event_stream.h"

namespace quill {

// The app's end of "browser/webview": tile operations become host calls, host events become
// streams of the channel's records.
class WebViewHost {
 public:
  WebViewHost(ChannelEndpoint& channel, EventLoop& loop);
  // Stops answering the host: its events then fail on its side, which ignores them.
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  EventStream<NavigationEvent>& navigationEvents() { return navigationEvents_; }
  EventStream<NavigationError>& navigationErrors() { return navigationErrors_; }
  EventStream<bool>& nativeModifierEvents() { return nativeModifierEvents_; }
  EventStream<bool>& fullScreenEvents() { return fullScreenEvents_; }
  EventStream<std::string>& webviewFocusEvents() { return webviewFocusEvents_; }
  EventStream<NewTileRequest>& newTileRequestEvents() { return newTileRequestEvents_; }
  // A tile id whose page may have been scrolled (once for a burst of input).
  EventStream<std::string>& pageScrollEvents() { return pageScrollEvents_; }
  // Answered by answerPermission.
  EventStream<PermissionRequest>& permissionRequests() { return permissionRequests_; }
  EventStream<PermissionWithdrawal>& permissionWithdrawals() { return permissionWithdrawals_; }
  EventStream<WebNotificationEvent>& webNotificationEvents() { return webNotificationEvents_; }
  EventStream<DownloadEvent>& downloadEvents() { return downloadEvents_; }
  EventStream<FindResult>& findResults() { return findResults_; }
  EventStream<ZoomStep>& zoomSteps() { return zoomSteps_; }
  EventStream<PageFullScreenChange>& pageFullScreenEvents() { return pageFullScreenEvents_; }
  EventStream<PageResponsiveness>& responsivenessEvents() { return responsivenessEvents_; }
  EventStream<PageDialogWaiting>& dialogWaitingEvents() { return dialogWaitingEvents_; }
  EventStream<TileText>& titleEvents() { return titleEvents_; }
  // The text is the page's icon as base64 PNG.
  EventStream<TileText>& faviconEvents() { return faviconEvents_; }
  // An empty text: the pointer left the link.
  EventStream<TileText>& linkHoverEvents() { return linkHoverEvents_; }
  EventStream<LoadProgress>& loadProgressEvents() { return loadProgressEvents_; }
  EventStream<AudioState>& audioStateEvents() { return audioStateEvents_; }
  EventStream<ReaderState>& readerStateEvents() { return readerStateEvents_; }
  EventStream<ConnectionSecurityReport>& connectionSecurityEvents() {
    return connectionSecurityEvents_;
  }

  // Each completes when the host has replied, and fails with the host's failure.
  // With a session state (from sessionState or disposeWebView), the view gets its back/forward
  // list and scroll position back; the host loads the URL when the state cannot be used. A zoom
  // other than the default is sent along, so the page never shows at another level.
  Task<void> createWebView(std::string tileId, std::string url, std::int64_t profileId,
                           std::string sessionState = {}, double zoom = 1.0);
  // Answers the view's session state as it was when it went: opaque text, empty when none.
  Task<std::string> disposeWebView(std::string tileId);
  // Disposes of the view unless its page still needs it; answers the state to wake it with, or
  // why it stays.
  Task<SleepWebViewReply> sleepWebView(std::string tileId);
  // The view's back/forward list and scroll positions as opaque text, empty when none.
  Task<std::string> sessionState(std::string tileId);
  Task<void> navigate(std::string tileId, std::string url);
  Task<void> goBack(std::string tileId);
  Task<void> goForward(std::string tileId);
  Task<void> reload(std::string tileId);
  Task<void> reloadBypassingCache(std::string tileId);
  // The profiles the page's context menu offers links to.
  Task<void> setProfiles(std::vector<ProfileName> profiles);
  Task<void> awaitContentFilters();
  Task<void> setContentFilters(SetContentFiltersArguments filters);
  Task<void> setBlockingAllowances(SetBlockingAllowancesArguments allowances);
  Task<void> reloadWithoutBlocking(std::string tileId);
  Task<void> stopLoading(std::string tileId);
  // Ends the process of the tile's page: its error page follows ("navigationError").
  Task<void> stopPage(std::string tileId);
  Task<void> acceptCertificate(std::string tileId);
  Task<void> toggleMaximize();
  // Highlights the query's matches (case-insensitive, wrapping) and has them counted.
  Task<void> findInPage(std::string tileId, std::string query, FindStep step, int maxMatches);
  // Removes the highlight.
  Task<void> stopFind(std::string tileId);
  Task<void> setZoom(std::string tileId, double zoom);
  Task<void> setMuted(std::string tileId, bool muted);
  Task<void> showReader(ShowReaderArguments look);
  Task<void> leaveReader(std::string tileId);
  // The print dialog for the tile's page.
  Task<void> printPage(std::string tileId);
  Task<void> leavePageFullScreen(std::string tileId);
  Task<void> showInspector(std::string tileId);
  // Writes the tile's page to `path`; fails when it cannot (a file already there included).
  Task<void> savePage(std::string tileId, std::string path);
  // The address that shows the source of the tile's loaded page, kept by the host.
  Task<std::string> capturePageSource(std::string tileId);
  // The tile the user is in (an empty id: none): only its page's dialogs take the keyboard.
  Task<void> setActiveTile(std::string tileId);
  Task<void> clearCredentials();
  Task<void> clearAllWebsiteData(std::vector<std::int64_t> profileIds);
  // The profile's saved logins (never their passwords), and removing one or all of them.
  Task<SavedLoginsReply> listSavedLogins(ProfileId profileId);
  Task<SavedLoginsReply> deleteSavedLogins(ProfileId profileId,
                                           std::optional<SavedLoginEntry> only);
  // Never fails.
  Task<void> setLoggingEnabled(bool enabled);
  Task<void> answerPermission(std::string tileId, std::int64_t requestId, bool allow);
  // The profile's remembered notification answers, for pages that check before asking.
  Task<void> setNotificationPermissions(std::int64_t profileId, std::vector<std::string> allowed,
                                        std::vector<std::string> denied);
  // The user clicked the page's notification on the desktop.
  Task<void> notificationClicked(std::string tileId, std::int64_t notificationId);
  // Lets a started download write to `destination`, or cancels it when that is empty.
  Task<void> decideDownload(std::string downloadId, std::string destination);
  Task<void> cancelDownload(std::string downloadId);
  // Downloads the URL again in the profile's session, reported under the same id.
  Task<void> retryDownload(std::string downloadId, std::string url, std::int64_t profileId);

  // Handles one host event; throws for arguments of the wrong kind.
  Task<void> handleMethodCall(MethodCall call);

  // Closes the streams; events the host still sends reach no one.
  void dispose();

 private:
  Task<void> callWithTileId(const char* method, std::string tileId);
  Task<void> call(const char* method, Value arguments);
  void emitRequest(const std::string& tileId, const std::string& url);
  // Decodes the event's record and emits it on its stream; null arguments emit nothing.
  template <typename Record, typename Event>
  void emitDecoded(EventStream<Event>& stream, const Value& arguments, const std::string& method);

  ChannelEndpoint& channel_;
  EventStream<NavigationEvent> navigationEvents_;
  EventStream<NavigationError> navigationErrors_;
  EventStream<bool> nativeModifierEvents_;
  EventStream<bool> fullScreenEvents_;
  EventStream<std::string> webviewFocusEvents_;
  EventStream<NewTileRequest> newTileRequestEvents_;
  EventStream<std::string> pageScrollEvents_;
  EventStream<PermissionRequest> permissionRequests_;
  EventStream<PermissionWithdrawal> permissionWithdrawals_;
  EventStream<WebNotificationEvent> webNotificationEvents_;
  EventStream<DownloadEvent> downloadEvents_;
  EventStream<FindResult> findResults_;
  EventStream<ZoomStep> zoomSteps_;
  EventStream<PageFullScreenChange> pageFullScreenEvents_;
  EventStream<PageResponsiveness> responsivenessEvents_;
  EventStream<PageDialogWaiting> dialogWaitingEvents_;
  EventStream<TileText> titleEvents_;
  EventStream<TileText> faviconEvents_;
  EventStream<TileText> linkHoverEvents_;
  EventStream<ConnectionSecurityReport> connectionSecurityEvents_;
  EventStream<LoadProgress> loadProgressEvents_;
  EventStream<AudioState> audioStateEvents_;
  EventStream<ReaderState> readerStateEvents_;
};

}  // namespace quill
