/*
 * Turns the app's method calls into work on the web-view manager and its helpers, and the outcome
 * into a Value or a thrown error. handle checks the shape of the arguments and translates decoding
 * errors; dispatch decodes the record of the named method and runs its branch. Where a helper
 * answers through a callback, the branch gives it a copy of a Completion and suspends until that
 * is resolved. The saved-login coroutines report keyring trouble inside their reply instead of
 * throwing.
 */
#include "host/channel_dispatcher.h"

#include <glib/gi18n.h>
#include <algorithm>
#include <tuple>

#include "base/async/completion.h"
#include "base/channel/webview_calls.h"
#include "base/utils/url_utils.h"
#include "host/login_keyring.h"

namespace quill {
ChannelDispatcher::ChannelDispatcher(BrowserWebViewManager& manager,
                                     std::function<void()> toggleMaximize)
    : manager_(manager), toggleMaximize_(std::move(toggleMaximize)) {}

// Arguments that are not a string-keyed map are refused before any decoding. Of what dispatch
// throws, RecordError alone is rewritten, to bad_args with its text; other errors reach the caller
// as they are.
Task<Value> ChannelDispatcher::handle(MethodCall call) {
  if (!call.arguments.isStringKeyedMap()) throw MethodCallError("bad_args", Value("Missing args"));
  try {
    // Awaiting inside the try matters: dispatch is a coroutine, so its exceptions surface at the
    // co_await. Handing its task on unawaited would let a RecordError pass the catch.
    co_return co_await dispatch(std::move(call));
  } catch (const RecordError& error) {
    throw MethodCallError("bad_args", Value(error.what()));
  }
}

// The call is taken by value so that it lives in the coroutine frame; arguments and name refer
// into it and stay valid across a suspension.
Task<Value> ChannelDispatcher::dispatch(MethodCall call) {
  namespace method = webview_method;
  const Value& arguments = call.arguments;
  const std::string tileId = TileArguments::decode(arguments).tileId;
  // The name also decides whether a waiting view is made first. Creating makes the view itself,
  // and disposing, sleeping or activating a tile goes ahead without forcing one into being.
  const std::string& name = call.method;

  // Whatever a call does to a tile, it finds the tile's view made.
  if (!tileId.empty() && name != method::kCreateWebView && name != method::kDisposeWebView &&
      name != method::kSleepWebView && name != method::kSetActiveTile)
    manager_.makeWaitingWebView(tileId);

  if (name == method::kToggleMaximize) {
    if (toggleMaximize_) toggleMaximize_();
  } else if (name == method::kCreateWebView) {
    const CreateWebViewArguments creation = CreateWebViewArguments::decode(arguments);
    // The level first: the view starts at it.
    if (creation.zoom)
      manager_.pageTools().setZoom(tileId, manager_.webView(tileId), *creation.zoom);
    const Completion<Done> made =
        manager_.ensureWebViewSoon(tileId, creation.url, creation.profileId, creation.sessionState);
    co_await made;
  } else if (name == method::kDisposeWebView) {
    // An empty state falls through to the empty Value, while the session-state method below
    // encodes its reply even when the state is empty.
    std::string sessionState = manager_.disposeWebView(tileId);
    if (!sessionState.empty()) co_return SessionStateReply{std::move(sessionState)}.encode();
  } else if (name == method::kSleepWebView) {
    co_return (co_await manager_.sleepWebView(tileId)).encode();
  } else if (name == method::kSessionState) {
    co_return SessionStateReply{manager_.sessionState(tileId)}.encode();
  } else if (name == method::kNavigate) {
    manager_.navigate(tileId, NavigateArguments::decode(arguments).url);
  } else if (name == method::kGoBack) {
    manager_.goBack(tileId);
  } else if (name == method::kGoForward) {
    manager_.goForward(tileId);
  } else if (name == method::kReload) {
    manager_.reload(tileId, ReloadArguments::decode(arguments).bypassCache ? ReloadCache::bypass
                                                                           : ReloadCache::use);
  } else if (name == method::kSetProfiles) {
    const SetProfilesArguments decoded = SetProfilesArguments::decode(arguments);
    PageOpeningGate::Profiles profiles;
    for (const ProfileName& profile : decoded.profiles)
      profiles.emplace_back(profile.id, profile.label);
    manager_.setProfiles(std::move(profiles));
    manager_.setNetworkProfiles(decoded.profiles);
  } else if (name == method::kAwaitContentFilters) {
    manager_.contentFilters().awaitKeptLists();
  } else if (name == method::kSetContentFilters) {
    // The answer does not wait for the lists: setLists starts their loading and returns, and a
    // later failure is logged there.
    SetContentFiltersArguments filters = SetContentFiltersArguments::decode(arguments);
    manager_.setProfilesWithoutBlocking(std::move(filters.profilesWithoutBlocking));
    manager_.contentFilters().setLists(std::move(filters.lists));
  } else if (name == method::kSetBlockingAllowances) {
    // The sites replace the profile's earlier ones as a whole, so the app has to send the complete
    // set each time; an empty set withdraws the allowances.
    SetBlockingAllowancesArguments allowances = SetBlockingAllowancesArguments::decode(arguments);
    manager_.contentFilters().setAllowedSites(allowances.profileId, std::move(allowances.sites));
  } else if (name == method::kReloadWithoutBlocking) {
    manager_.reloadWithoutBlocking(tileId);
  } else if (name == method::kStopLoading) {
    manager_.stopLoading(tileId);
  } else if (name == method::kStopPage) {
    manager_.stopPage(tileId);
  } else if (name == method::kSetActiveTile) {
    manager_.setActiveTile(tileId);
  } else if (name == method::kAcceptCertificate) {
    if (!manager_.acceptRefusedCertificate(tileId))
      throw MethodCallError("no_certificate", Value("No refused certificate in this tile"));
  } else if (name == method::kFindInPage) {
    const FindInPageArguments find = FindInPageArguments::decode(arguments);
    manager_.pageTools().find(manager_.webView(tileId), find.query, find.step, find.maxMatches);
  } else if (name == method::kStopFind) {
    manager_.pageTools().stopFind(manager_.webView(tileId));
  } else if (name == method::kSetZoom) {
    // A call without a level leaves the zoom alone and is not an error.
    if (const std::optional<double> zoom = SetZoomArguments::decode(arguments).zoom)
      manager_.pageTools().setZoom(tileId, manager_.webView(tileId), *zoom);
  } else if (name == method::kSetMuted) {
    const SetMutedArguments muting = SetMutedArguments::decode(arguments);
    if (!manager_.setMuted(tileId, muting.muted))
      throw MethodCallError("no_webview", Value("No web view for the tile"));
  } else if (name == method::kShowReader || name == method::kLeaveReader) {
    ReaderView* reader = manager_.reader(tileId);
    if (!reader) throw MethodCallError("no_webview", Value("No web view for the tile"));
    if (name == method::kShowReader)
      reader->show(ShowReaderArguments::decode(arguments));
    else
      reader->leave();
  } else if (name == method::kPrintPage) {
    manager_.pageTools().print(manager_.webView(tileId));
  } else if (name == method::kShowInspector) {
    manager_.pageTools().showInspector(manager_.webView(tileId));
  } else if (name == method::kSavePage) {
    const SavePageArguments saving = SavePageArguments::decode(arguments);
    // The callback's copy of the completion and the one awaited here share a result. An empty
    // string means the page was saved; anything else is the reason it was not.
    Completion<std::string> saved;
    manager_.pageFiles().save(manager_.webView(tileId), saving.path,
                              [saved](std::string error) mutable { saved.resolve(error); });
    if (const std::string error = co_await saved; !error.empty())
      throw MethodCallError("not_saved", Value(error));
  } else if (name == method::kCapturePageSource) {
    Completion<std::string> captured;
    manager_.pageFiles().captureSource(
        manager_.webView(tileId), [captured](std::string url) mutable { captured.resolve(url); });
    // Here the empty string is the failure, the reverse of saving, because the callback hands over
    // an address and not an error.
    std::string url = co_await captured;
    if (url.empty()) throw MethodCallError("no_source", Value("The page has no source to show"));
    co_return PageSourceReply{std::move(url)}.encode();
  } else if (name == method::kLeavePageFullScreen) {
    manager_.pageTools().leaveFullScreen(manager_.webView(tileId));
  } else if (name == method::kClearCredentials) {
    const ClearCredentialsArguments clearing = ClearCredentialsArguments::decode(arguments);
    manager_.clearCredentials(clearing.host, clearing.port);
  } else if (name == method::kClearAllWebsiteData) {
    Completion<Done> cleared;
    manager_.clearAllWebsiteData(ClearAllWebsiteDataArguments::decode(arguments).profileIds,
                                 [cleared]() mutable { cleared.resolve(Done{}); });
    co_await cleared;
  } else if (name == method::kListSavedLogins) {
    const ProfileId profileId = ListSavedLoginsArguments::decode(arguments).profileId;
    co_return co_await listSavedLogins(profileId);
  } else if (name == method::kDeleteSavedLogins) {
    DeleteSavedLoginsArguments deleting = DeleteSavedLoginsArguments::decode(arguments);
    co_return co_await deleteSavedLogins(std::move(deleting));
  } else if (downloads_ && name == method::kDecideDownload) {
    // The handler is tested in the branch conditions, so without one the three download methods
    // run on to the final else and throw there; the pointer needs no check inside the branches.
    const DecideDownloadArguments decision = DecideDownloadArguments::decode(arguments);
    downloads_->decide(decision.downloadId, decision.destination);
  } else if (downloads_ && name == method::kCancelDownload) {
    downloads_->cancel(CancelDownloadArguments::decode(arguments).downloadId);
  } else if (downloads_ && name == method::kRetryDownload) {
    const RetryDownloadArguments retry = RetryDownloadArguments::decode(arguments);
    // Only what a page could have downloaded itself: never a local file.
    if (!isWebPageUrl(retry.url))
      throw MethodCallError("bad_args", Value("Not a downloadable URL"));
    downloads_->retry(retry.downloadId, retry.url, retry.profileId);
  } else if (name == method::kSetLoggingEnabled) {
    manager_.log().setEnabled(SetLoggingEnabledArguments::decode(arguments).enabled);
  } else if (name == method::kAnswerPermission) {
    const AnswerPermissionArguments answer = AnswerPermissionArguments::decode(arguments);
    // An answer without a request id matches no question and is dropped, with the usual empty
    // reply.
    if (answer.requestId) manager_.permissions().answer(tileId, *answer.requestId, answer.allow);
  } else if (name == method::kSetNotificationPermissions) {
    SetNotificationPermissionsArguments grants =
        SetNotificationPermissionsArguments::decode(arguments);
    manager_.permissions().setNotificationPermissions(grants.profileId, std::move(grants.allowed),
                                                      std::move(grants.denied));
  } else if (name == method::kNotificationClicked) {
    const NotificationClickedArguments click = NotificationClickedArguments::decode(arguments);
    if (click.notificationId)
      manager_.permissions().notificationClicked(tileId, *click.notificationId);
  } else if (name == method::kExecuteJS) {
    manager_.executeJS(tileId, ScriptArguments::decode(arguments).script);
  } else if (name == method::kExecuteJSWithResult || name == method::kFetchRegistry) {
    Completion<MethodResponse> outcome;
    manager_.executeJSWithResult(
        tileId, ScriptArguments::decode(arguments).script,
        [outcome](MethodResponse response) mutable { outcome.resolve(std::move(response)); });
    MethodResponse response = co_await outcome;
    // A failure becomes an error that keeps its code, message and details; std::get would throw if
    // the response were neither failure nor success.
    if (auto* failure = std::get_if<MethodFailure>(&response))
      throw MethodCallError(failure->code, failure->message, failure->details);
    co_return std::get<MethodSuccess>(response).result;
  } else {
    // An unknown name gets here after the tile id was decoded, so malformed tile arguments are
    // reported as bad_args and not as a missing method.
    throw MethodNotImplementedError(name);
  }
  co_return Value();
}

// Waits for the keyring's callback and puts its error, if there is one, beside the logins in the
// same reply.
Task<Value> ChannelDispatcher::listSavedLogins(ProfileId profileId) {
  LoginKeyring* keyring = manager_.loginKeyring();
  if (!keyring) co_return SavedLoginsReply{{}, _("no keyring")}.encode();
  Completion<LoginKeyring::Result> found;
  keyring->find(SavedLoginQuery::ofProfile(profileId), false,
                [found](LoginKeyring::Result result) mutable { found.resolve(std::move(result)); });
  const LoginKeyring::Result result = co_await found;
  SavedLoginsReply reply{{}, result.error.value_or("")};
  // Only kind, origin and user go into the reply; whatever else a found login holds stays on this
  // side.
  for (const LoginKeyring::Found& login : result.logins)
    reply.logins.push_back({login.login.kind, login.login.origin, login.login.user});
  // Makes the order independent of the keyring's: origin a with user bob comes before a with carl,
  // and both before b with ann. Kind settles what is still equal.
  std::sort(reply.logins.begin(), reply.logins.end(), [](const auto& a, const auto& b) {
    return std::tie(a.origin, a.user, a.kind) < std::tie(b.origin, b.user, b.kind);
  });
  co_return reply.encode();
}

// Removes the whole profile's logins or, when only is set, those matching its kind, origin and
// user. The argument is held by value because the log line reads it after the wait.
Task<Value> ChannelDispatcher::deleteSavedLogins(DeleteSavedLoginsArguments deleting) {
  LoginKeyring* keyring = manager_.loginKeyring();
  if (!keyring) co_return SavedLoginsReply{{}, _("no keyring")}.encode();
  SavedLoginQuery query = SavedLoginQuery::ofProfile(deleting.profileId);
  if (deleting.only) {
    query.kind = deleting.only->kind;
    query.origin = deleting.only->origin;
    query.user = deleting.only->user;
  }
  Completion<LoginKeyring::Result> removed;
  keyring->remove(query, [removed](LoginKeyring::Result result) mutable {
    removed.resolve(std::move(result));
  });
  const LoginKeyring::Result result = co_await removed;
  // The log names the profile and whether the call was for one login, but neither its origin nor
  // its user.
  manager_.log().write("Logins: %s the saved logins of profile %s%s",
                       result.error ? "Could not remove" : "Removed",
                       deleting.profileId.text().c_str(), deleting.only ? " (one)" : "");
  // The logins in this reply are left empty after success too; the app has to list again to see
  // what remains.
  co_return SavedLoginsReply{{}, result.error.value_or("")}.encode();
}

}  // namespace quill
