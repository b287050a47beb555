#pragma once

// The names on "browser/webview", the one channel between the app and the host: the app calls
// the methods, the host sends the events. Both ends use these constants and nothing else, so
// that a name is spelt once.
namespace quill {

namespace webview_channel {
inline constexpr char kName[] = "browser/webview";
// The embedded-view type under which the host's factory makes a tile's web content.
inline constexpr char kEmbeddedViewType[] = "browser/webview_view";
}  // namespace webview_channel

// Calls from the app to the host.
namespace webview_method {
inline constexpr char kCreateWebView[] = "createWebView";
inline constexpr char kDisposeWebView[] = "disposeWebView";
inline constexpr char kSessionState[] = "sessionState";
// Disposes of the tile's view as disposeWebView does, unless its page still needs it (it plays
// audio, waits on the user, or holds typed text): the reply says which.
inline constexpr char kSleepWebView[] = "sleepWebView";
inline constexpr char kNavigate[] = "navigate";
inline constexpr char kGoBack[] = "goBack";
inline constexpr char kGoForward[] = "goForward";
inline constexpr char kReload[] = "reload";
inline constexpr char kSetProfiles[] = "setProfiles";
inline constexpr char kStopLoading[] = "stopLoading";
inline constexpr char kStopPage[] = "stopPage";
// The user accepts the certificate the tile's last load was refused for, for its host in the
// tile's profile until the program ends, and loads the address again.
inline constexpr char kAcceptCertificate[] = "acceptCertificate";
inline constexpr char kToggleMaximize[] = "toggleMaximize";
inline constexpr char kFindInPage[] = "findInPage";
inline constexpr char kStopFind[] = "stopFind";
inline constexpr char kSetZoom[] = "setZoom";
inline constexpr char kPrintPage[] = "printPage";
inline constexpr char kLeavePageFullScreen[] = "leavePageFullScreen";
// The engine's inspector for the tile's page.
inline constexpr char kShowInspector[] = "showInspector";
// Writes the tile's page to a file: a web archive of an HTML page, else the page's own bytes.
inline constexpr char kSavePage[] = "savePage";
// Keeps the source of the tile's loaded page and answers the address that shows it.
inline constexpr char kCapturePageSource[] = "capturePageSource";
// The tile the user is in; an empty id: none. A page's dialog shows only in that tile.
inline constexpr char kSetActiveTile[] = "setActiveTile";
inline constexpr char kClearCredentials[] = "clearCredentials";
inline constexpr char kClearAllWebsiteData[] = "clearAllWebsiteData";
// A profile's saved logins in the keyring, without their passwords; and removing them.
inline constexpr char kListSavedLogins[] = "listSavedLogins";
inline constexpr char kDeleteSavedLogins[] = "deleteSavedLogins";
inline constexpr char kDecideDownload[] = "decideDownload";
inline constexpr char kCancelDownload[] = "cancelDownload";
inline constexpr char kRetryDownload[] = "retryDownload";
inline constexpr char kSetLoggingEnabled[] = "setLoggingEnabled";
inline constexpr char kAnswerPermission[] = "answerPermission";
inline constexpr char kSetNotificationPermissions[] = "setNotificationPermissions";
inline constexpr char kNotificationClicked[] = "notificationClicked";
// Scripts in a tile's page, for tools outside the app (the app itself calls none of them).
inline constexpr char kExecuteJS[] = "executeJS";
inline constexpr char kExecuteJSWithResult[] = "executeJSWithResult";
inline constexpr char kFetchRegistry[] = "fetchRegistry";
// The app is about to hand over the filter lists it kept: the views' loads wait until the
// store has brought them into force (a bounded wait).
inline constexpr char kAwaitContentFilters[] = "awaitContentFilters";
// The translated filter lists each profile with blocking loads, and the profiles without it.
inline constexpr char kSetContentFilters[] = "setContentFilters";
// The sites a profile loads without the filter lists (each with its subdomains).
inline constexpr char kSetBlockingAllowances[] = "setBlockingAllowances";
// Loads the tile's page again once without the filter lists; its next page has them again.
inline constexpr char kReloadWithoutBlocking[] = "reloadWithoutBlocking";
// Silences the tile's page, or lets it be heard again.
inline constexpr char kSetMuted[] = "setMuted";
// Shows the tile's article in the reader view, or the page again.
inline constexpr char kShowReader[] = "showReader";
inline constexpr char kLeaveReader[] = "leaveReader";
}  // namespace webview_method

// Events from the host to the app: calls whose replies nobody reads.
namespace webview_event {
inline constexpr char kNativePing[] = "nativePing";
inline constexpr char kNavigationEvent[] = "navigationEvent";
inline constexpr char kNavigationError[] = "navigationError";
inline constexpr char kNativeModifierDown[] = "nativeModifierDown";
inline constexpr char kNativeModifierUp[] = "nativeModifierUp";
inline constexpr char kFullScreenChanged[] = "fullScreenChanged";
inline constexpr char kWebViewFocus[] = "webviewFocus";
inline constexpr char kNewTileRequest[] = "newTileRequest";
inline constexpr char kPageScrolled[] = "pageScrolled";
inline constexpr char kPermissionRequest[] = "permissionRequest";
inline constexpr char kPermissionWithdrawn[] = "permissionWithdrawn";
inline constexpr char kWebNotification[] = "webNotification";
inline constexpr char kDownloadEvent[] = "downloadEvent";
inline constexpr char kFindResult[] = "findResult";
inline constexpr char kZoomStep[] = "zoomStep";
inline constexpr char kPageFullScreenChanged[] = "pageFullScreenChanged";
inline constexpr char kPageResponsivenessChanged[] = "pageResponsivenessChanged";
inline constexpr char kTitleChanged[] = "titleChanged";
inline constexpr char kFaviconChanged[] = "faviconChanged";
inline constexpr char kLinkHovered[] = "linkHovered";
inline constexpr char kPageDialogWaiting[] = "pageDialogWaiting";
inline constexpr char kConnectionSecurity[] = "connectionSecurity";
// How far the tile's load has come, while it loads and once when it ends.
inline constexpr char kLoadProgress[] = "loadProgress";
// Whether the tile's page plays sound and whether it is muted.
inline constexpr char kAudioState[] = "audioState";
// Whether the tile shows its reader view, and why it could not when it could not.
inline constexpr char kReaderState[] = "readerState";
// A page's script message to the app's registry; its map is the page's own.
inline constexpr char kRegistryChanged[] = "registryChanged";
}  // namespace webview_event

}  // namespace quill
