#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel/profile_id.h"
#include "base/channel/record_fields.h"
#include "base/channel/value.h"
#include "base/channel/webview_channel_names.h"

// The records of the host's events on "browser/webview", one per event. `encode` gives the
// event's map as the host sends it; `decode` reads a map from the channel and throws
// RecordError for one no record can come from. What the peer may leave out or send of another
// kind is read as each field says.
namespace quill {

// Where a tile's navigation is. `request` is the app's own (its call went out), and
// `nativePing` the host's greeting, passed on with the navigation events.
enum class NavigationState {
  request,
  start,
  provisional,
  response,
  commit,
  finish,
  urlChanged,
  // The navigation became a download; the page stays as it was.
  download,
  nativePing,
};
std::string_view nameOf(NavigationState state);

struct NavigationEvent {
  static constexpr const char* kEvent = webview_event::kNavigationEvent;
  std::string tileId;
  std::string url;
  NavigationState state = NavigationState::request;
  // The HTTP status of a response.
  std::optional<std::int64_t> status;

  Value encode() const;
  static NavigationEvent decode(const Value& arguments);
  bool operator==(const NavigationEvent&) const = default;
};

// A failed or slow navigation; the domain and code are those of navigation_error_codes.h.
struct NavigationError {
  static constexpr const char* kEvent = webview_event::kNavigationError;
  std::string tileId;
  std::string url;
  std::string failingUrl;
  std::string domain;
  // Also read from its decimal text; none when it is no number.
  std::optional<std::int64_t> code;
  std::string message;

  Value encode() const;
  // Null arguments give an empty error.
  static NavigationError decode(const Value& arguments);
  bool operator==(const NavigationError&) const = default;
};

// The window entered or left full screen.
struct FullScreenChange {
  static constexpr const char* kEvent = webview_event::kFullScreenChanged;
  bool isFullScreen = false;

  Value encode() const;
  static FullScreenChange decode(const Value& arguments);
  bool operator==(const FullScreenChange&) const = default;
};

// The user pressed in the tile's page.
struct WebViewFocus {
  static constexpr const char* kEvent = webview_event::kWebViewFocus;
  std::string tileId;

  Value encode() const;
  static WebViewFocus decode(const Value& arguments);
  bool operator==(const WebViewFocus&) const = default;
};

// The tile's page may have been scrolled (once for a burst of input).
struct PageScroll {
  static constexpr const char* kEvent = webview_event::kPageScrolled;
  std::string tileId;

  Value encode() const;
  static PageScroll decode(const Value& arguments);
  bool operator==(const PageScroll&) const = default;
};

struct NewTileRequest {
  static constexpr const char* kEvent = webview_event::kNewTileRequest;
  std::string sourceTileId;
  std::string url;
  // Opened behind the active tile (a middle click or Control+click on a link).
  bool background = false;
  // Another profile the user chose for the link; none: the source tile's.
  std::optional<ProfileId> profileId;

  Value encode() const;
  static NewTileRequest decode(const Value& arguments);
  bool operator==(const NewTileRequest&) const = default;
};

// A page asks for permissions; the app answers with answerPermission.
struct PermissionRequest {
  static constexpr const char* kEvent = webview_event::kPermissionRequest;
  std::string tileId;
  std::int64_t requestId = 0;
  std::string url;
  // Empty when the peer sent anything but a list of texts: a request for nothing the app
  // answers.
  std::vector<std::string> permissions;

  Value encode() const;
  static PermissionRequest decode(const Value& arguments);
  bool operator==(const PermissionRequest&) const = default;
};

// The request went with its page.
struct PermissionWithdrawal {
  static constexpr const char* kEvent = webview_event::kPermissionWithdrawn;
  std::string tileId;
  std::int64_t requestId = 0;

  Value encode() const;
  static PermissionWithdrawal decode(const Value& arguments);
  bool operator==(const PermissionWithdrawal&) const = default;
};

enum class WebNotificationAction { show, close };
std::string_view nameOf(WebNotificationAction action);

// A page's notification to show on the desktop, or one it closed.
struct WebNotificationEvent {
  static constexpr const char* kEvent = webview_event::kWebNotification;
  std::string tileId;
  std::int64_t notificationId = 0;
  WebNotificationAction action = WebNotificationAction::show;
  // What a shown notification carries; a closed one carries none of it.
  std::string url;
  std::string title;
  std::string body;
  std::string pageTitle;

  Value encode() const;
  static WebNotificationEvent decode(const Value& arguments);
  bool operator==(const WebNotificationEvent&) const = default;
};

enum class DownloadStage { started, progress, finished, failed, cancelled };
std::string_view nameOf(DownloadStage stage);

// A download's report, under the id the host gave it. Each stage brings its own fields; a field
// not sent reads as unset, and only what is set is sent.
struct DownloadEvent {
  static constexpr const char* kEvent = webview_event::kDownloadEvent;
  std::string downloadId;
  DownloadStage stage = DownloadStage::started;
  std::string tileId;
  std::optional<ProfileId> profileId;
  std::string url;
  std::string suggestedName;
  std::string mimeType;
  // -1 when the size is unknown.
  std::optional<std::int64_t> totalBytes;
  std::optional<std::int64_t> receivedBytes;
  bool userGesture = false;
  // The user chose "Save … As" in the page's menu: the file's place is theirs to choose.
  bool askWhereToSave = false;
  std::string pageUrl;
  std::string message;

  Value encode() const;
  static DownloadEvent decode(const Value& arguments);
  bool operator==(const DownloadEvent&) const = default;
};

// The page's count of matches for a find query.
struct FindResult {
  static constexpr const char* kEvent = webview_event::kFindResult;
  std::string tileId;
  std::string query;
  int matchCount = 0;

  Value encode() const;
  // A count of another kind is none; a negative one, too.
  static FindResult decode(const Value& arguments);
  bool operator==(const FindResult&) const = default;
};

// Control and the wheel over a page: positive steps zoom in.
struct ZoomStep {
  static constexpr const char* kEvent = webview_event::kZoomStep;
  std::string tileId;
  // Read as its sign: one step per event.
  int steps = 0;

  Value encode() const;
  static ZoomStep decode(const Value& arguments);
  bool operator==(const ZoomStep&) const = default;
};

// A page's element entered or left full screen.
struct PageFullScreenChange {
  static constexpr const char* kEvent = webview_event::kPageFullScreenChanged;
  std::string tileId;
  bool isFullScreen = false;

  Value encode() const;
  static PageFullScreenChange decode(const Value& arguments);
  bool operator==(const PageFullScreenChange&) const = default;
};

// A tile's page stopped answering, or answers again (its process may also have been ended).
struct PageResponsiveness {
  static constexpr const char* kEvent = webview_event::kPageResponsivenessChanged;
  std::string tileId;
  bool responsive = true;

  Value encode() const;
  // The flag must be there.
  static PageResponsiveness decode(const Value& arguments);
  bool operator==(const PageResponsiveness&) const = default;
};

// A tile's page raised a dialog (an alert, a file chooser, ...) while the user was in another
// tile: it waits there until the user goes to the tile; or it no longer waits.
struct PageDialogWaiting {
  static constexpr const char* kEvent = webview_event::kPageDialogWaiting;
  std::string tileId;
  bool waiting = false;

  Value encode() const;
  // The flag must be there.
  static PageDialogWaiting decode(const Value& arguments);
  bool operator==(const PageDialogWaiting&) const = default;
};

struct LoginWaiting {
  static constexpr const char* kEvent = webview_event::kLoginWaiting;
  std::string tileId;
  bool waiting = false;

  Value encode() const;
  // The flag must be there.
  static LoginWaiting decode(const Value& arguments);
  bool operator==(const LoginWaiting&) const = default;
};

// A text a tile's page shows: its title, or the address of the link under the pointer.
struct TileText {
  std::string tileId;
  std::string text;
  bool operator==(const TileText&) const = default;
};

struct TitleChange {
  static constexpr const char* kEvent = webview_event::kTitleChanged;
  std::string tileId;
  std::string title;

  Value encode() const;
  static TitleChange decode(const Value& arguments);
  bool operator==(const TitleChange&) const = default;
};

// The page's icon as PNG, base64 (bounded by the host); empty: the page has none.
struct FaviconChange {
  static constexpr const char* kEvent = webview_event::kFaviconChanged;
  // Larger icons are not sent: the bar shows 16 px.
  static constexpr std::size_t kMaxPngBase64Bytes = 64 * 1024;
  std::string tileId;
  std::string pngBase64;

  Value encode() const;
  static FaviconChange decode(const Value& arguments);
  bool operator==(const FaviconChange&) const = default;
};

// An empty URL: the pointer left the link.
struct LinkHover {
  static constexpr const char* kEvent = webview_event::kLinkHovered;
  std::string tileId;
  std::string url;

  Value encode() const;
  static LinkHover decode(const Value& arguments);
  bool operator==(const LinkHover&) const = default;
};

// `progress` runs from 0 to 1; `loading` is false once the load has ended.
struct LoadProgress {
  static constexpr const char* kEvent = webview_event::kLoadProgress;
  std::string tileId;
  double progress = 0;
  bool loading = false;

  Value encode() const;
  // The progress is kept to 0…1; a value of another kind reads as 0.
  static LoadProgress decode(const Value& arguments);
  bool operator==(const LoadProgress&) const = default;
};

struct AudioState {
  static constexpr const char* kEvent = webview_event::kAudioState;
  std::string tileId;
  bool playing = false;
  bool muted = false;

  Value encode() const;
  static AudioState decode(const Value& arguments);
  bool operator==(const AudioState&) const = default;
};

// `problem` says why the reader did not open ("" when it did, or when the page is shown again).
struct ReaderState {
  static constexpr const char* kEvent = webview_event::kReaderState;
  std::string tileId;
  bool shown = false;
  std::string problem;

  Value encode() const;
  static ReaderState decode(const Value& arguments);
  bool operator==(const ReaderState&) const = default;
};

// `available`: the page the tile loaded last looks like an article the reader can show.
struct ReaderAvailability {
  static constexpr const char* kEvent = webview_event::kReaderAvailability;
  std::string tileId;
  bool available = false;

  Value encode() const;
  static ReaderAvailability decode(const Value& arguments);
  bool operator==(const ReaderAvailability&) const = default;
};

// How the page a tile committed came: `secure` is https with a certificate the engine trusts,
// `notSecure` plain http, `certificateProblem` https with a certificate it does not trust (one
// the user accepted), `local` anything else (a blank tile, a file, an error page).
enum class ConnectionSecurity { local, notSecure, secure, certificateProblem };
std::string_view nameOf(ConnectionSecurity security);

// The certificate of an https page, as its subject, issuer and validity; the times are ISO 8601
// in UTC, empty when unknown.
struct CertificateFacts {
  std::string subject;
  std::string issuer;
  std::string validFrom;
  std::string validUntil;
  // What the engine finds wrong with it ("unknownIssuer", "badIdentity", "notActivated",
  // "expired", "revoked", "insecure", "generic").
  std::vector<std::string> problems;
  bool operator==(const CertificateFacts&) const = default;
};

// Sent for each page a tile commits.
struct ConnectionSecurityReport {
  static constexpr const char* kEvent = webview_event::kConnectionSecurity;
  std::string tileId;
  std::string url;
  ConnectionSecurity security = ConnectionSecurity::local;
  // Only for https.
  std::optional<CertificateFacts> certificate;

  Value encode() const;
  static ConnectionSecurityReport decode(const Value& arguments);
  bool operator==(const ConnectionSecurityReport&) const = default;
};

}  // namespace quill
