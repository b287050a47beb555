/*
 * Keeps one TileWebView per tile id in views_ and passes the app's commands on to it. A view is
 * made by makeWebView() and loaded by startWebView(), either together in ensureWebView() or as
 * separate steps of the creation queue. Containers come and go on their own, and
 * attachToNewestContainer() joins the two whichever arrives first. A view may be disposed and
 * remade under the same tile id, for an unusable saved state or a new network session, so code
 * that runs after such a step must look it up again by id instead of keeping the pointer.
 */
#include "host/browser_webview_manager.h"

#include "base/channel/webview_events.h"
#include "host/form_login_keeper.h"

#include <algorithm>

#include "base/async/guarded_callback.h"
#include "base/utils/gobject_ptr.h"
#include "host/authentication_handler.h"
#include "host/form_login_keeper.h"
#include "host/normalised_uri.h"
#include "host/page_script.h"
#include "host/wakeful_page.h"
#include "host/webview_container.h"
#include "host/webview_session_state.h"

namespace quill {

BrowserWebViewManager::BrowserWebViewManager(EventLoop& loop, HostLog& log,
                                             ProfileSessions& sessions, Timeouts timeouts)
    : loop_(loop),
      log_(log),
      sessions_(sessions),
      timeouts_(timeouts),
      pageTools_(std::make_unique<PageToolsHandler>(loop, log,
                                                    [this](const char* method, Value arguments) {
                                                      sendEvent(method, std::move(arguments));
                                                    })) {
  contexts_.setContextPrepared([this](WebKitWebContext* context) {
    pageFiles_.prepareContext(context);
    spellChecking_.prepareContext(context);
  });
}

// Clearing the flag tells a sleepWebView() still waiting for its page not to touch the manager
// when it resumes. Containers can outlive the manager and hold a reference to it, so the remaining
// ones are told to forget it.
BrowserWebViewManager::~BrowserWebViewManager() {
  *alive_ = false;
  // tileIds() returns a copy, which the loop needs because disposeWebView() erases from views_.
  for (const std::string& tileId : tileIds()) disposeWebView(tileId);
  for (const auto& [tileId, containers] : containers_) {
    for (WebViewContainer* container : containers) container->forgetManager();
  }
}

void BrowserWebViewManager::setSpellingLanguages(std::vector<std::string> languages) {
  spellChecking_.setLanguages(std::move(languages));
  // Contexts that already exist are switched on here; later ones get spell checking from the
  // callback set in the constructor.
  contexts_.forEachContext([this](WebKitWebContext* context) { spellChecking_.turnOn(context); });
}

void BrowserWebViewManager::setWebProcessMemoryLimit(unsigned int megabytes) {
  memoryLimit_ = WebProcessMemoryLimit(megabytes);
  log_.write("Web processes may use %u MiB each", megabytes);
}

std::string BrowserWebViewManager::profileLabel(ProfileId profileId) const {
  for (const auto& [id, label] : profiles_) {
    if (id == profileId) return label;
  }
  return profileId.text();
}

void BrowserWebViewManager::sendEvent(const char* method, Value arguments) {
  // Without a channel the event is dropped, not queued.
  if (channel_) channel_->sendEvent(method, std::move(arguments));
}

TileWebView* BrowserWebViewManager::managed(WebKitWebView* view) const {
  for (const auto& [tileId, managed] : views_) {
    if (managed->view() == view) return managed.get();
  }
  return nullptr;
}

TileWebView* BrowserWebViewManager::managed(const std::string& tileId) const {
  auto it = views_.find(tileId);
  return it == views_.end() ? nullptr : it->second.get();
}

WebKitWebView* BrowserWebViewManager::webView(const std::string& tileId) const {
  TileWebView* entry = managed(tileId);
  return entry ? entry->view() : nullptr;
}

std::string BrowserWebViewManager::currentUrl(WebKitWebView* view) const {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

std::string BrowserWebViewManager::tileIdOf(WebKitWebView* view) const {
  TileWebView* entry = managed(view);
  return entry ? entry->tileId() : "";
}

ProfileId BrowserWebViewManager::profileIdOf(WebKitWebView* view) const {
  TileWebView* entry = managed(view);
  return entry ? entry->profileId() : ProfileId();
}

std::vector<std::string> BrowserWebViewManager::tileIds() const {
  std::vector<std::string> ids;
  for (const auto& [tileId, entry] : views_) ids.push_back(tileId);
  return ids;
}

void BrowserWebViewManager::createWebView(const std::string& tileId, ProfileId profileId,
                                          WebKitNetworkSession* session) {
  auto tile = std::make_unique<TileWebView>(*this, loop_, timeouts_, tileId, profileId, session,
                                            contexts_.contextFor(profileId), acceleration_);
  WebKitWebView* view = tile->view();
  // Entered in views_ before the page tools, the login keeper and the callback see the view, so
  // that a lookup by view or tile id already finds it. An old entry would be destroyed by this
  // assignment; restoreOrRecreate() and replaceSessionsOf() dispose theirs first.
  views_[tileId] = std::move(tile);
  pageTools_->attach(tileId, view);
  if (formLogins_) formLogins_->watch(view);
  if (webViewCreated_) webViewCreated_(view);
}

WebKitWebView* BrowserWebViewManager::ensureWebView(const std::string& tileId,
                                                    const std::optional<std::string>& url,
                                                    ProfileId profileId,
                                                    const std::string& sessionState) {
  if (TileWebView* existing = managed(tileId)) {
    // An existing view is loaded only if the address really differs. Both sides are compared in
    // normalised form, so another spelling of the current address does not reload the page. A
    // missing or unusable address leaves the page alone, and sessionState is not used for a view
    // that exists.
    const std::optional<std::string> parsed = url ? normalisedUri(*url) : std::nullopt;
    if (!parsed) return existing->view();
    const std::optional<std::string> current = normalisedUri(existing->uri());
    if (current == parsed) return existing->view();
    existing->load(*url);
    return existing->view();
  }
  makeWebView(tileId, profileId);
  startWebView(tileId, url, profileId, sessionState);
  // Looked up again, because startWebView() may have replaced the view that makeWebView() made.
  return webView(tileId);
}

void BrowserWebViewManager::setProfilesWithoutBlocking(std::vector<ProfileId> profileIds) {
  contentFilters_.setProfilesWithoutBlocking(std::move(profileIds));
  // WebKit's tracking prevention follows the same choice as the content filters. This loop covers
  // the sessions known now; makeWebView() and replaceSessionsOf() set it for the ones they use.
  for (ProfileId profileId : sessions_.knownProfileIds()) {
    webkit_network_session_set_itp_enabled(sessions_.sessionFor(profileId),
                                           contentFilters_.blocks(profileId));
  }
}

void BrowserWebViewManager::makeWebView(const std::string& tileId, ProfileId profileId) {
  WebKitNetworkSession* session = sessions_.sessionFor(profileId);
  webkit_network_session_set_itp_enabled(session, contentFilters_.blocks(profileId));
  createWebView(tileId, profileId, session);
  attachToNewestContainer(tileId);
}

void BrowserWebViewManager::startWebView(const std::string& tileId,
                                         const std::optional<std::string>& url, ProfileId profileId,
                                         const std::string& sessionState) {
  // Without a usable address the view stays blank, and no "start" event is sent.
  if (!url || !normalisedUri(*url) || !managed(tileId)) return;
  managed(tileId)->navigation().emitNavigationEvent(*url, NavigationState::start);
  const bool restored =
      !sessionState.empty() && restoreOrRecreate(tileId, profileId, sessionState, *url);
  // managed() is asked anew: after a failed restore the tile holds a different view.
  if (!restored) managed(tileId)->load(*url);
  // A view the state could not be given to was made anew.
  attachToNewestContainer(tileId);
}

std::vector<WebViewCreationQueue::Step> BrowserWebViewManager::creationSteps() {
  using Request = WebViewCreationQueue::Request;
  // The steps run in this order and share only the request. The first three prepare what
  // makeWebView() needs and discard their results, so that the work is spread over several turns;
  // only the last one loads anything.
  return {
      [this](const Request& request) { contexts_.contextFor(request.profileId); },
      [this](const Request& request) { sessions_.sessionFor(request.profileId); },
      [this](const Request&) {
        // The first reference to a GObject class initialises it, which would otherwise happen
        // while the first view is being made. Keeping the reference makes this a single
        // occurrence.
        if (!webViewClass_) webViewClass_.reset(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
      },
      [this](const Request& request) { makeWebView(request.tileId, request.profileId); },
      [this](const Request& request) {
        startWebView(request.tileId, request.url, request.profileId, request.sessionState);
      },
  };
}

Completion<Done> BrowserWebViewManager::ensureWebViewSoon(const std::string& tileId,
                                                          const std::optional<std::string>& url,
                                                          ProfileId profileId,
                                                          const std::string& sessionState) {
  // A view made but not started yet starts first, so that it is not loaded twice.
  if (managed(tileId)) creations_.createNow(tileId);
  if (!managed(tileId)) return creations_.add({tileId, url, profileId, sessionState});
  // The view exists by now, so this only loads an address that differs, and the caller gets a
  // completion that is already resolved.
  ensureWebView(tileId, url, profileId, sessionState);
  Completion<Done> made;
  made.resolve(Done{});
  return made;
}

// The page comes back with its back/forward list and scroll position, loaded once; a state that
// cannot be used leaves a new view that loads the address as a tile without one would.
bool BrowserWebViewManager::restoreOrRecreate(const std::string& tileId, ProfileId profileId,
                                              const std::string& sessionState,
                                              const std::string& url) {
  if (managed(tileId)->restore(sessionState, url)) return true;
  log_.write("Tile %s: its saved back/forward list cannot be restored; loading its address",
             tileId.c_str());
  // The captured state is ignored, as this view never took the saved one. The new view is neither
  // loaded nor attached here; returning false leaves both to startWebView().
  disposeWebView(tileId);
  createWebView(tileId, profileId, sessions_.sessionFor(profileId));
  return false;
}

std::string BrowserWebViewManager::disposeWebView(const std::string& tileId) {
  // A creation still queued must go too, or the closed tile would get a view later.
  creations_.drop(tileId);
  auto it = views_.find(tileId);
  if (it == views_.end()) return {};
  // Captured while the view is still alive. The entry then leaves views_ before it is destroyed at
  // the end of this method, so that lookups made during its teardown no longer find the tile.
  std::string state = WebViewSessionState::capture(it->second->view());
  std::unique_ptr<TileWebView> entry = std::move(it->second);
  views_.erase(it);
  return state;
}

WakefulReason BrowserWebViewManager::knownWakefulReason(const std::string& tileId) const {
  TileWebView* entry = managed(tileId);
  if (!entry) return WakefulReason::noView;
  // Collects what can be known without asking the page. sleepWebView() therefore checks this first
  // and asks the page about typed text only if nothing here keeps it awake.
  const PageWaits waits{entry->dialogWaiting(),
                        authentication_ && authentication_->hasPendingChallenge(entry->view()),
                        permissions_.hasPendingRequest(tileId)};
  return WakefulPage::knownReason(entry->view(), waits);
}

Task<SleepWebViewReply> BrowserWebViewManager::sleepWebView(std::string tileId) {
  if (const WakefulReason reason = knownWakefulReason(tileId); reason != WakefulReason::none)
    co_return SleepWebViewReply{reason, {}};
  WebKitWebView* view = webView(tileId);
  // The coroutine keeps its own share of the flag, because the manager may be destroyed while the
  // page is answering. After the co_await the flag has to be read before any member is used.
  const std::shared_ptr<bool> alive = alive_;
  const bool typed = co_await WakefulPage::holdsUnsentText(view, loop_);
  if (!*alive) co_return SleepWebViewReply{WakefulReason::noView, {}};
  // The page may have asked something, or its view gone, while it answered.
  if (const WakefulReason reason = knownWakefulReason(tileId); reason != WakefulReason::none)
    co_return SleepWebViewReply{reason, {}};
  // If the view was replaced meanwhile, the answer was about another page and says nothing of this
  // one, so the tile is kept awake as if text had been typed.
  if (typed || webView(tileId) != view) co_return SleepWebViewReply{WakefulReason::formText, {}};
  log_.write("Tile %s sleeps: its view is disposed until it is shown again", tileId.c_str());
  co_return SleepWebViewReply{WakefulReason::none, disposeWebView(tileId)};
}

std::string BrowserWebViewManager::sessionState(const std::string& tileId) const {
  WebKitWebView* view = webView(tileId);
  return view ? WebViewSessionState::capture(view) : std::string();
}

void BrowserWebViewManager::navigate(const std::string& tileId, const std::string& url) {
  TileWebView* entry = managed(tileId);
  if (!entry || !normalisedUri(url)) return;
  entry->navigate(url);
}

void BrowserWebViewManager::goBack(const std::string& tileId) {
  if (TileWebView* entry = managed(tileId)) {
    entry->goBack();
  }
}

void BrowserWebViewManager::goForward(const std::string& tileId) {
  if (TileWebView* entry = managed(tileId)) {
    entry->goForward();
  }
}

void BrowserWebViewManager::reload(const std::string& tileId, ReloadCache cache) {
  TileWebView* entry = managed(tileId);
  if (!entry) return;
  entry->reload(cache);
}

void BrowserWebViewManager::reloadWithoutBlocking(const std::string& tileId) {
  TileWebView* entry = managed(tileId);
  if (!entry) return;
  // Has to come before the reload, since the exception applies to the next navigation only.
  contentFilters_.skipNextNavigation(webkit_web_view_get_user_content_manager(entry->view()));
  reload(tileId);
}

bool BrowserWebViewManager::setMuted(const std::string& tileId, bool muted) {
  TileWebView* entry = managed(tileId);
  if (entry) entry->setMuted(muted);
  return entry != nullptr;
}

ReaderView* BrowserWebViewManager::reader(const std::string& tileId) const {
  TileWebView* entry = managed(tileId);
  return entry ? &entry->reader() : nullptr;
}

void BrowserWebViewManager::stopLoading(const std::string& tileId) {
  if (TileWebView* entry = managed(tileId)) entry->stopLoading();
}

void BrowserWebViewManager::stopPage(const std::string& tileId) {
  if (TileWebView* entry = managed(tileId)) entry->stopPage();
}

bool BrowserWebViewManager::acceptRefusedCertificate(const std::string& tileId) {
  TileWebView* entry = managed(tileId);
  const ConnectionSecurityReporter::RefusedCertificate* refused =
      entry ? entry->connectionSecurity().refusedCertificate() : nullptr;
  if (!refused) return false;
  // Copied, because the refused certificate belongs to the tile and may be gone when the callback
  // runs. The callback finds the tile by id for the same reason, and loads only if that address is
  // still the refused one.
  const std::string url = refused->url;
  WebKitNetworkSession* session = sessions_.sessionFor(entry->profileId());
  webkit_network_session_allow_tls_certificate_for_host(session, refused->certificate.get(),
                                                        refused->host.c_str());
  log_.write("The user accepted a refused certificate for %s", refused->host.c_str());
  // The load waits for the session to catch up with the new exception; sent sooner, it could be
  // refused again. Returning true therefore means accepted, not loaded.
  sessionSync_.afterCaughtUp(session, [this, tileId, url] {
    TileWebView* tile = managed(tileId);
    const ConnectionSecurityReporter::RefusedCertificate* still =
        tile ? tile->connectionSecurity().refusedCertificate() : nullptr;
    // The user went on meanwhile (another load, or the tile closed).
    if (!still || still->url != url) return;
    tile->load(url);
  });
  return true;
}

void BrowserWebViewManager::loginCancelled(WebKitWebView* view, const std::string& host) {
  if (TileWebView* entry = managed(view)) entry->loginCancelled(host);
}

// ---------------------------------------------------------------------------------- embedding

WebViewContainer* BrowserWebViewManager::createContainer(const std::string& tileId,
                                                         const std::optional<std::string>& url,
                                                         ProfileId profileId) {
  // GTK's widget tree owns the container; containers_ holds bare pointers, oldest first, which
  // containerDestroyed() has to remove.
  auto* container = Gtk::make_managed<WebViewContainer>(*this, tileId);
  containers_[tileId].push_back(container);
  // A view still waiting to be made is made next, with its saved state, on a turn of its own;
  // the container adopts it then.
  if (creations_.waiting(tileId)) {
    creations_.moveToFront(tileId);
    // Does nothing unless the tile already has a view, as when a queued request was made but not
    // yet started.
    attachToNewestContainer(tileId);
    return container;
  }
  ensureWebView(tileId, url, profileId);
  // ensureWebView() attaches only a view it makes; one that existed before is moved to the new
  // container here.
  attachToNewestContainer(tileId);
  return container;
}

void BrowserWebViewManager::containerDestroyed(WebViewContainer* container) {
  // Must run while the container is still valid, since its tile id is read here and the manager's
  // destructor calls whatever is left in the list. An empty list is removed with its key.
  auto& list = containers_[container->tileId()];
  std::erase(list, container);
  if (list.empty()) containers_.erase(container->tileId());
}

void BrowserWebViewManager::attachToNewestContainer(const std::string& tileId) {
  TileWebView* entry = managed(tileId);
  auto it = containers_.find(tileId);
  // With only one side present there is nothing to join yet; the method is called again when the
  // other side arrives.
  if (!entry || it == containers_.end() || it->second.empty()) return;
  it->second.back()->adopt(GTK_WIDGET(entry->view()));
}

// ------------------------------------------------------------------------------------ events

void BrowserWebViewManager::emitWebViewFocus(const std::string& tileId) {
  // A press in the page is the user's own way into the tile: its dialog need not wait for the
  // app's answer.
  setActiveTile(tileId);
  sendEvent(WebViewFocus::kEvent, WebViewFocus{tileId}.encode());
}

DownloadOrigin BrowserWebViewManager::takeDownloadOrigin(WebKitWebView* view,
                                                         const std::string& url) {
  TileWebView* entry = view ? managed(view) : nullptr;
  if (!entry) return {};
  return entry->takeDownloadOrigin(url);
}

void BrowserWebViewManager::setActiveTile(const std::string& tileId) {
  if (activeTileId_ == tileId) return;
  // Set before the others are told, so that a prompt chosen as a result is judged by the new
  // active tile. Naming the tile that is active already changes nothing and notifies no one.
  activeTileId_ = tileId;
  if (TileWebView* entry = managed(tileId)) entry->activated();
  if (authentication_) authentication_->activeTileChanged();
}

// ----------------------------------------------------------------------------------- scripts

void BrowserWebViewManager::executeJS(const std::string& tileId, const std::string& script) {
  if (WebKitWebView* view = webView(tileId)) PageScript::run(view, script);
}

void BrowserWebViewManager::executeJSWithResult(const std::string& tileId,
                                                const std::string& script, ScriptReply reply) {
  WebKitWebView* view = webView(tileId);
  // The reply is called here as well, so that a caller waiting for a result is not left without
  // one.
  if (!view) {
    reply(MethodFailure{"no_webview", Value("Missing WebView"), Value()});
    return;
  }
  PageScript::runForResult(view, script, std::move(reply));
}

// --------------------------------------------------------------------------------- data stores

void BrowserWebViewManager::clearAllWebsiteData(const std::vector<ProfileId>& profileIds,
                                                std::function<void()> done) {
  if (authentication_) authentication_->forgetSavedLogins(profileIds);
  if (formLogins_) formLogins_->forgetSavedLogins(profileIds);
  // Saved logins are forgotten for the given profiles only, but the callback passes no host and no
  // port, so it empties the credential cache of every profile and replaces the sessions of all
  // known ones.
  dataClearing_.clearAll(
      profileIds, [this] { clearCredentials(std::nullopt, std::nullopt); }, std::move(done));
}

void BrowserWebViewManager::setNetworkProfiles(const std::vector<ProfileName>& profiles) {
  const std::vector<ProfileId> changed = sessions_.setProfiles(profiles);
  // Only changed profiles get a new session; the pages of the others stay as they are.
  if (!changed.empty()) replaceSessionsOf(changed);
}

void BrowserWebViewManager::clearCredentials(const std::optional<std::string>& host,
                                             const std::optional<int>& port) {
  // The cache is cleared before the sessions are replaced, because the reloaded pages may be
  // challenged at once and would be answered from it. Host and port narrow only the cache:
  // clearing one host on port 8080 still replaces the session of every known profile and reloads
  // its tiles.
  if (authentication_) authentication_->clear(host, port);
  replaceSessionsOf(sessions_.knownProfileIds());
}

// WebKit keeps a typed password for the life of a session; only a new session forgets it. Live
// views move to the new session at their current page, in their containers, with no "start".
void BrowserWebViewManager::replaceSessionsOf(const std::vector<ProfileId>& profileIds) {
  for (ProfileId profileId : profileIds) {
    WebKitNetworkSession* session = sessions_.replace(profileId);
    webkit_network_session_set_itp_enabled(session, contentFilters_.blocks(profileId));
    // Walks a copy of the ids, as each matching tile is erased from views_ and entered again.
    for (const std::string& tileId : tileIds()) {
      TileWebView* entry = managed(tileId);
      if (!entry || entry->profileId() != profileId) continue;
      const std::string url = entry->uri();
      // The address had to be read before this call. The returned state is not used, so the new
      // view starts with the current page alone, without the old back/forward list.
      disposeWebView(tileId);
      createWebView(tileId, profileId, session);
      // A view that had no address yet stays blank in its new session.
      if (!url.empty()) managed(tileId)->load(url);
      attachToNewestContainer(tileId);
    }
  }
}

}  // namespace quill
