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
#include "base/utils/proxy_route.h"

// The arguments of the app's calls on "browser/webview", one record per method that carries
// more than a tile id. `encode` gives the map the app sends; `decode` reads the host's side, where
// a value of another kind counts as absent unless the field says otherwise, and throws
// RecordError for a map no call can come from.
namespace quill {

// The arguments of a call about one tile only, and of window- and app-wide calls, which carry an
// empty tile id: the host refuses arguments that are not a map.
struct TileArguments {
  std::string tileId;

  Value encode() const;
  static TileArguments decode(const Value& arguments);
  bool operator==(const TileArguments&) const = default;
};

struct CreateWebViewArguments {
  static constexpr const char* kMethod = webview_method::kCreateWebView;
  std::string tileId;
  // None: the view is made without loading anything.
  std::optional<std::string> url;
  ProfileId profileId;
  // Opaque, from sessionState or disposeWebView; empty when none.
  std::string sessionState;
  std::optional<double> zoom;

  Value encode() const;
  static CreateWebViewArguments decode(const Value& arguments);
  bool operator==(const CreateWebViewArguments&) const = default;
};

// The answer of disposeWebView and sessionState.
struct SessionStateReply {
  // Opaque; empty when there is none.
  std::string sessionState;

  Value encode() const;
  // The text alone counts too; anything else (an older host answers nothing) is no state.
  static SessionStateReply decode(const Value& reply);
  bool operator==(const SessionStateReply&) const = default;
};

// Why a tile's page keeps its view when the app would put it to sleep.
enum class WakefulReason { none, noView, audio, dialog, login, question, formText };

// The answer of sleepWebView: the state to wake the view with, or why it stays.
struct SleepWebViewReply {
  // none: the view is gone, and `sessionState` brings it back.
  WakefulReason keptAwakeBy = WakefulReason::none;
  std::string sessionState;

  bool asleep() const { return keptAwakeBy == WakefulReason::none; }
  Value encode() const;
  // An unknown or missing reason keeps the tile awake: only a host that said so let it go.
  static SleepWebViewReply decode(const Value& reply);
  bool operator==(const SleepWebViewReply&) const = default;
};

struct NavigateArguments {
  static constexpr const char* kMethod = webview_method::kNavigate;
  std::string tileId;
  std::string url;

  Value encode() const;
  static NavigateArguments decode(const Value& arguments);
  bool operator==(const NavigateArguments&) const = default;
};

struct ReloadArguments {
  static constexpr const char* kMethod = webview_method::kReload;
  std::string tileId;
  bool bypassCache = false;

  Value encode() const;
  static ReloadArguments decode(const Value& arguments);
  bool operator==(const ReloadArguments&) const = default;
};

// A profile as the host names it in the page's context menu, with what its network session is.
struct ProfileName {
  ProfileId id;
  std::string label;
  // An ephemeral session: nothing of the profile reaches the disk.
  bool isPrivate = false;
  ProxyRoute route = {};
  bool operator==(const ProfileName&) const = default;
};

struct SetProfilesArguments {
  static constexpr const char* kMethod = webview_method::kSetProfiles;
  std::vector<ProfileName> profiles;

  Value encode() const;
  // Entries without a text id that is a number, or without a label, are left out. A route is read
  // again as a setting would be: one the host cannot read is refused, never taken as direct.
  static SetProfilesArguments decode(const Value& arguments);
  bool operator==(const SetProfilesArguments&) const = default;
};

enum class FindStep { first, next, previous };
std::string_view nameOf(FindStep step);

struct FindInPageArguments {
  static constexpr const char* kMethod = webview_method::kFindInPage;
  static constexpr int kDefaultMaxMatches = 1000;
  static constexpr int kMostMatches = 100000;
  std::string tileId;
  std::string query;
  FindStep step = FindStep::first;
  int maxMatches = kDefaultMaxMatches;

  Value encode() const;
  // No direction: a new query; one not named: RecordError. The count is kept to 1 to
  // kMostMatches.
  static FindInPageArguments decode(const Value& arguments);
  bool operator==(const FindInPageArguments&) const = default;
};

struct SetZoomArguments {
  static constexpr const char* kMethod = webview_method::kSetZoom;
  std::string tileId;
  // None: the call changes nothing.
  std::optional<double> zoom;

  Value encode() const;
  static SetZoomArguments decode(const Value& arguments);
  bool operator==(const SetZoomArguments&) const = default;
};

struct SetMutedArguments {
  static constexpr const char* kMethod = webview_method::kSetMuted;
  std::string tileId;
  bool muted = false;

  Value encode() const;
  // Without `muted`: RecordError.
  static SetMutedArguments decode(const Value& arguments);
  bool operator==(const SetMutedArguments&) const = default;
};

// `languages` empty: the desktop's languages.
struct SetSpellingLanguagesArguments {
  static constexpr const char* kMethod = webview_method::kSetSpellingLanguages;
  std::vector<std::string> languages;

  Value encode() const;
  static SetSpellingLanguagesArguments decode(const Value& arguments);
  bool operator==(const SetSpellingLanguagesArguments&) const = default;
};

// The reader draws in the app's light or dark look, at its own text size.
struct ShowReaderArguments {
  static constexpr const char* kMethod = webview_method::kShowReader;
  static constexpr int kSmallestFont = 10;
  static constexpr int kLargestFont = 40;
  std::string tileId;
  bool dark = false;
  int fontSize = 18;

  Value encode() const;
  // The size is kept to kSmallestFont…kLargestFont.
  static ShowReaderArguments decode(const Value& arguments);
  bool operator==(const ShowReaderArguments&) const = default;
};

// Without a host, every remembered login goes.
struct ClearCredentialsArguments {
  static constexpr const char* kMethod = webview_method::kClearCredentials;
  std::optional<std::string> host;
  std::optional<int> port;

  Value encode() const;
  static ClearCredentialsArguments decode(const Value& arguments);
  bool operator==(const ClearCredentialsArguments&) const = default;
};

struct ClearAllWebsiteDataArguments {
  static constexpr const char* kMethod = webview_method::kClearAllWebsiteData;
  // Ids that are no number are left out.
  std::vector<ProfileId> profileIds;

  Value encode() const;
  static ClearAllWebsiteDataArguments decode(const Value& arguments);
  bool operator==(const ClearAllWebsiteDataArguments&) const = default;
};

// One saved login as the settings list it: never its password.
struct SavedLoginEntry {
  // "form" or "http".
  std::string kind;
  std::string origin;
  std::string user;
  bool operator==(const SavedLoginEntry&) const = default;
};

struct ListSavedLoginsArguments {
  static constexpr const char* kMethod = webview_method::kListSavedLogins;
  ProfileId profileId;

  Value encode() const;
  static ListSavedLoginsArguments decode(const Value& arguments);
  bool operator==(const ListSavedLoginsArguments&) const = default;
};

// Removes one saved login of the profile, or all of them when none is named.
struct DeleteSavedLoginsArguments {
  static constexpr const char* kMethod = webview_method::kDeleteSavedLogins;
  ProfileId profileId;
  std::optional<SavedLoginEntry> only;

  Value encode() const;
  static DeleteSavedLoginsArguments decode(const Value& arguments);
  bool operator==(const DeleteSavedLoginsArguments&) const = default;
};

// The answer of listSavedLogins and deleteSavedLogins.
struct SavedLoginsReply {
  std::vector<SavedLoginEntry> logins;
  // Why the keyring could not answer; empty when it did.
  std::string error;

  Value encode() const;
  // Anything but a map (an older host answers nothing) says the keyring is not reachable.
  static SavedLoginsReply decode(const Value& reply);
  bool operator==(const SavedLoginsReply&) const = default;
};

// Lets a started download write to `destination`, or cancels it when that is empty.
struct DecideDownloadArguments {
  static constexpr const char* kMethod = webview_method::kDecideDownload;
  std::string downloadId;
  std::string destination;

  Value encode() const;
  static DecideDownloadArguments decode(const Value& arguments);
  bool operator==(const DecideDownloadArguments&) const = default;
};

struct CancelDownloadArguments {
  static constexpr const char* kMethod = webview_method::kCancelDownload;
  std::string downloadId;

  Value encode() const;
  static CancelDownloadArguments decode(const Value& arguments);
  bool operator==(const CancelDownloadArguments&) const = default;
};

struct RetryDownloadArguments {
  static constexpr const char* kMethod = webview_method::kRetryDownload;
  std::string downloadId;
  std::string url;
  ProfileId profileId;

  Value encode() const;
  static RetryDownloadArguments decode(const Value& arguments);
  bool operator==(const RetryDownloadArguments&) const = default;
};

struct SetLoggingEnabledArguments {
  static constexpr const char* kMethod = webview_method::kSetLoggingEnabled;
  // Anything but a boolean turns logging on.
  bool enabled = true;

  Value encode() const;
  static SetLoggingEnabledArguments decode(const Value& arguments);
  bool operator==(const SetLoggingEnabledArguments&) const = default;
};

struct AnswerPermissionArguments {
  static constexpr const char* kMethod = webview_method::kAnswerPermission;
  std::string tileId;
  // None: there is nothing to answer.
  std::optional<std::int64_t> requestId;
  bool allow = false;

  Value encode() const;
  static AnswerPermissionArguments decode(const Value& arguments);
  bool operator==(const AnswerPermissionArguments&) const = default;
};

// The profile's remembered notification answers, for pages that check before asking.
struct SetNotificationPermissionsArguments {
  static constexpr const char* kMethod = webview_method::kSetNotificationPermissions;
  ProfileId profileId;
  std::vector<std::string> allowed;
  std::vector<std::string> denied;

  Value encode() const;
  static SetNotificationPermissionsArguments decode(const Value& arguments);
  bool operator==(const SetNotificationPermissionsArguments&) const = default;
};

struct NotificationClickedArguments {
  static constexpr const char* kMethod = webview_method::kNotificationClicked;
  std::string tileId;
  // None: there is nothing to click.
  std::optional<std::int64_t> notificationId;

  Value encode() const;
  static NotificationClickedArguments decode(const Value& arguments);
  bool operator==(const NotificationClickedArguments&) const = default;
};

// One translated filter list: its parts compiled in the engine's store under its key and
// version, so that the same version is only loaded at the next start.
struct ContentFilterList {
  std::string key;
  std::string version;
  std::vector<std::string> partFiles;  // JSON files of engine rules
  bool operator==(const ContentFilterList&) const = default;
};

struct SetContentFiltersArguments {
  static constexpr const char* kMethod = webview_method::kSetContentFilters;
  std::vector<ContentFilterList> lists;
  std::vector<ProfileId> profilesWithoutBlocking;

  Value encode() const;
  // A key or version other than letters, digits, '.', '_' and '-' leaves its list out: both
  // become names in the store's directory.
  static SetContentFiltersArguments decode(const Value& arguments);
  bool operator==(const SetContentFiltersArguments&) const = default;
};

struct SetBlockingAllowancesArguments {
  static constexpr const char* kMethod = webview_method::kSetBlockingAllowances;
  ProfileId profileId;
  std::vector<std::string> sites;  // host names, lower case

  Value encode() const;
  static SetBlockingAllowancesArguments decode(const Value& arguments);
  bool operator==(const SetBlockingAllowancesArguments&) const = default;
};

struct SavePageArguments {
  static constexpr const char* kMethod = webview_method::kSavePage;
  std::string tileId;
  // Absolute; the host writes it only when no file is there.
  std::string path;

  Value encode() const;
  static SavePageArguments decode(const Value& arguments);
  bool operator==(const SavePageArguments&) const = default;
};

// The answer of capturePageSource: the address a tile loads to show the source.
struct PageSourceReply {
  std::string url;

  Value encode() const;
  static PageSourceReply decode(const Value& reply);
  bool operator==(const PageSourceReply&) const = default;
};

// executeJS, executeJSWithResult and fetchRegistry.
struct ScriptArguments {
  std::string tileId;
  std::string script;

  Value encode() const;
  static ScriptArguments decode(const Value& arguments);
  bool operator==(const ScriptArguments&) const = default;
};

}  // namespace quill
