#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/channel/method_channel.h"
#include "base/channel/webview_calls.h"
#include "base/channel/webview_events.h"
#include "host/content_filters.h"
#include "host/host_log.h"
#include "host/leave_page_question.h"
#include "host/navigation_reporter.h"
#include "host/network_session_sync.h"
#include "host/page_files.h"
#include "host/page_opening_gate.h"
#include "host/page_script.h"
#include "host/page_tools_handler.h"
#include "host/permission_broker.h"
#include "host/profile_sessions.h"
#include "host/spell_checking.h"
#include "host/tile_web_view.h"
#include "host/web_process_memory_limit.h"
#include "host/website_data_clearing.h"
#include "host/webview_creation_queue.h"

namespace quill {

class AuthenticationHandler;
class FormLoginKeeper;
class LoginKeyring;
class WebViewContainer;

// Who started a download from a web view.
struct DownloadOrigin {
  std::string tileId;
  ProfileId profileId;
  // The page the tile showed.
  std::string pageUrl;
  // The user clicked, typed or asked the app for it (a page's script alone did not).
  bool userGesture = false;
  // Chosen from the page's menu ("Save Image As…"): the user picks the file.
  bool askWhereToSave = false;
};

// The host's tiles: a registry of one TileWebView per tile, keyed by the app's tile id, made in
// the tile's profile (at once, or through the creation queue), embedded in containers, and the
// facade the channel's calls reach them through.
class BrowserWebViewManager {
 public:
  using Timeouts = WebViewTimeouts;
  using ScriptReply = PageScript::Reply;

  BrowserWebViewManager(EventLoop& loop, HostLog& log, ProfileSessions& sessions,
                        Timeouts timeouts = WebViewTimeouts());
  ~BrowserWebViewManager();
  BrowserWebViewManager(const BrowserWebViewManager&) = delete;
  BrowserWebViewManager& operator=(const BrowserWebViewManager&) = delete;

  void setChannel(ChannelEndpoint* channel) { channel_ = channel; }
  bool hasChannel() const { return channel_ != nullptr; }
  // For new web views; without a GPU, software compositing costs twice the memory and time.
  void setHardwareAcceleration(WebKitHardwareAccelerationPolicy policy) { acceleration_ = policy; }
  // For the web processes of profiles that have no view yet: a page that grows past it is
  // stopped, and its tile shows the memory failure.
  void setWebProcessMemoryLimit(unsigned int megabytes);
  void setAuthenticationHandler(AuthenticationHandler* handler) { authentication_ = handler; }
  // Called with each web view this makes, before its first load.
  void setWebViewCreated(std::function<void(WebKitWebView*)> created) {
    webViewCreated_ = std::move(created);
  }
  AuthenticationHandler* authenticationHandler() const { return authentication_; }
  // Watches each new view's login forms.
  void setFormLogins(FormLoginKeeper* logins) { formLogins_ = logins; }
  FormLoginKeeper* formLogins() const { return formLogins_; }
  // Where the profiles' saved logins are listed and removed from.
  void setLoginKeyring(LoginKeyring* keyring) { keyring_ = keyring; }
  LoginKeyring* loginKeyring() const { return keyring_; }
  HostLog& log() { return log_; }
  PermissionBroker& permissions() { return permissions_; }
  LeavePageQuestion& leavePage() { return leavePage_; }
  PageToolsHandler& pageTools() { return *pageTools_; }
  PageFiles& pageFiles() { return pageFiles_; }
  // For the profiles that have no view yet.
  SpellChecking& spellChecking() { return spellChecking_; }
  ProfileSessions& sessions() { return sessions_; }
  ContentFilters& contentFilters() { return contentFilters_; }
  // The profiles without blocking; the others get the engine's tracking prevention too.
  void setProfilesWithoutBlocking(std::vector<ProfileId> profileIds);

  // With a session state (from sessionState() or disposeWebView()), a new view gets its
  // back/forward list and scroll position back instead of loading the URL afresh.
  WebKitWebView* ensureWebView(const std::string& tileId, const std::optional<std::string>& url,
                               ProfileId profileId, const std::string& sessionState = {});
  // As ensureWebView, for a tile without a view: the view is made on a later turn of the loop
  // (see WebViewCreationQueue), or at once when something needs it sooner.
  Completion<Done> ensureWebViewSoon(const std::string& tileId,
                                     const std::optional<std::string>& url, ProfileId profileId,
                                     const std::string& sessionState);
  // Makes the tile's view at once when it is still waiting to be made (or to start loading).
  void makeWaitingWebView(const std::string& tileId) { creations_.createNow(tileId); }
  // Makes the tile's waiting view next, on the coming turns.
  void hurryWaitingWebView(const std::string& tileId) { creations_.moveToFront(tileId); }
  // Answers the view's session state as it was just before it went ("" when none).
  std::string disposeWebView(const std::string& tileId);
  // Disposes of the view as disposeWebView does, unless its page still needs it: the reply
  // holds the state to wake it with, or why it stays.
  Task<SleepWebViewReply> sleepWebView(std::string tileId);
  // The view's back/forward list and scroll positions, "" when it has none.
  std::string sessionState(const std::string& tileId) const;
  void navigate(const std::string& tileId, const std::string& url);
  void goBack(const std::string& tileId);
  void goForward(const std::string& tileId);
  void reload(const std::string& tileId, ReloadCache cache = ReloadCache::use);
  void reloadWithoutBlocking(const std::string& tileId);
  // The profiles the page's context menu offers to open a link in (id, label).
  void setProfiles(PageOpeningGate::Profiles profiles) { profiles_ = std::move(profiles); }
  const PageOpeningGate::Profiles& profiles() const { return profiles_; }
  // Each profile's network session kind and route; the live views of a profile that became
  // private, or stopped being, go on at their page in a session of the new kind.
  void setNetworkProfiles(const std::vector<ProfileName>& profiles);
  // The profile's label, or its id while the app has named none.
  std::string profileLabel(ProfileId profileId) const;
  void stopLoading(const std::string& tileId);
  // False when the tile has no view.
  bool setMuted(const std::string& tileId, bool muted);
  // The tile's reader view; none when the tile has no view.
  ReaderView* reader(const std::string& tileId) const;
  // Ends the tile's web process: its error page follows, and Reload starts a new process.
  void stopPage(const std::string& tileId);
  // Allows the certificate the tile's last load was refused for, for that host in the tile's
  // session, and loads the address again once the session has it; false when no load of the
  // tile was refused.
  bool acceptRefusedCertificate(const std::string& tileId);
  WebKitWebView* webView(const std::string& tileId) const;
  std::string tileIdOf(WebKitWebView* view) const;
  // The view's address as the app knows it ("" when it has none).
  std::string currentUrl(WebKitWebView* view) const;
  // The default profile for a view this does not know.
  ProfileId profileIdOf(WebKitWebView* view) const;
  std::vector<std::string> tileIds() const;

  // A container widget showing the tile's web view (created as "createWebView" would).
  WebViewContainer* createContainer(const std::string& tileId,
                                    const std::optional<std::string>& url, ProfileId profileId);
  void containerDestroyed(WebViewContainer* container);

  void executeJS(const std::string& tileId, const std::string& script);
  void executeJSWithResult(const std::string& tileId, const std::string& script, ScriptReply reply);

  // Clears every store (the profiles', the default one, and stores of earlier profiles found on
  // disk), then replaces the sessions so that remembered passwords are gone too, then `done`.
  void clearAllWebsiteData(const std::vector<ProfileId>& profileIds, std::function<void()> done);
  void clearCredentials(const std::optional<std::string>& host, const std::optional<int>& port);

  // The user cancelled the view's login: when its load fails for it, the cancelled-login page
  // shows under the address that asked for the login.
  void loginCancelled(WebKitWebView* view, const std::string& host);

  void sendEvent(const char* method, Value arguments);
  // The user pressed in the tile's web view: the app makes it the active tile, and a login
  // waiting for that tile may now be shown.
  void emitWebViewFocus(const std::string& tileId);
  void emitDownloadEvent(const DownloadEvent& event) {
    sendEvent(DownloadEvent::kEvent, event.encode());
  }
  // For a download the view started: its tile and page, and whether the user's action led to
  // it. One action accounts for one download; later ones count as the page's own.
  DownloadOrigin takeDownloadOrigin(WebKitWebView* view, const std::string& url);
  // The tile the user is in (none: an empty id). Until the app names one, every tile counts as
  // the user's.
  void setActiveTile(const std::string& tileId);
  // Whether the tile's page may raise a dialog that takes the keyboard.
  bool tileActive(const std::string& tileId) const {
    return !activeTileId_ || *activeTileId_ == tileId;
  }

 private:
  TileWebView* managed(WebKitWebView* view) const;
  TileWebView* managed(const std::string& tileId) const;
  // Why the tile's view must stay, as far as known without asking its page.
  WakefulReason knownWakefulReason(const std::string& tileId) const;
  void createWebView(const std::string& tileId, ProfileId profileId, WebKitNetworkSession* session);
  std::vector<WebViewCreationQueue::Step> creationSteps();
  // A new tile's view in two halves, each on a turn of its own when made through the queue.
  void makeWebView(const std::string& tileId, ProfileId profileId);
  void startWebView(const std::string& tileId, const std::optional<std::string>& url,
                    ProfileId profileId, const std::string& sessionState);
  // False when the state could not be used: the tile then has a new view that has loaded nothing.
  bool restoreOrRecreate(const std::string& tileId, ProfileId profileId,
                         const std::string& sessionState, const std::string& url);
  void attachToNewestContainer(const std::string& tileId);
  void replaceSessionsOf(const std::vector<ProfileId>& profileIds);

  EventLoop& loop_;
  HostLog& log_;
  ProfileSessions& sessions_;
  Timeouts timeouts_;
  ChannelEndpoint* channel_ = nullptr;
  WebKitHardwareAccelerationPolicy acceleration_ = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  AuthenticationHandler* authentication_ = nullptr;
  FormLoginKeeper* formLogins_ = nullptr;
  LoginKeyring* keyring_ = nullptr;
  WebProcessMemoryLimit memoryLimit_;
  ProfileWebContexts contexts_{memoryLimit_};
  PageFiles pageFiles_{log_};
  SpellChecking spellChecking_;
  PermissionBroker permissions_{
      log_,
      [this](const char* method, Value arguments) { sendEvent(method, std::move(arguments)); },
      contexts_};
  // Before the views, which may hold its question.
  LeavePageQuestion leavePage_;
  // Before the views, whose content managers it holds filters in.
  ContentFilters contentFilters_{loop_, log_, ContentFilters::defaultStoreDirectory()};
  std::map<std::string, std::unique_ptr<TileWebView>> views_;
  std::optional<std::string> activeTileId_;
  std::map<std::string, std::vector<WebViewContainer*>> containers_;
  PageOpeningGate::Profiles profiles_;
  std::function<void(WebKitWebView*)> webViewCreated_;
  std::unique_ptr<PageToolsHandler> pageTools_;
  WebsiteDataClearing dataClearing_{sessions_, log_};
  NetworkSessionSync sessionSync_{log_};
  // The web view's class, built on a turn of its own before the first view (many types).
  std::unique_ptr<void, decltype(&g_type_class_unref)> webViewClass_{nullptr, g_type_class_unref};
  WebViewCreationQueue creations_{creationSteps()};
  // False once this has gone: a sleep waiting on its page's answer then ends without it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
