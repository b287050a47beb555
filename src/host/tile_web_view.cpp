/*
 * Runs one tile's web view: builds it with its own content manager, connects its signals and
 * offers load, history, reload, stop and restore. WebKit's signals arrive in Callbacks, which
 * routes them to helpers such as navigation_, openings_ and hungPage_. Loads the app asks for
 * first clear what an earlier one left (a queued retry, a certificate lookup), then go through
 * whenFiltersInForce(). A failed load is tried as a download, a retry and a lost certificate
 * before it is reported. The destructor cuts the signals before it takes down the helpers and the
 * view.
 */
#include "host/tile_web_view.h"

#include <glib/gi18n.h>
#include "base/channel/webview_events.h"

#include "base/async/guarded_callback.h"
#include "base/channel/navigation_error_codes.h"
#include "host/authentication_handler.h"
#include "host/browser_webview_manager.h"
#include "host/form_login_keeper.h"
#include "host/navigation_error.h"
#include "host/webview_session_state.h"

namespace quill {
namespace {

// Replaces WebKitGTK's own string, so servers and scripts see Safari on a Mac whatever the
// platform here.
constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.3 Safari/605.1.15";
// Input that may scroll the page is reported once this long after it began: the app keeps the
// scroll position, and wheel events come by the hundred.
constexpr Milliseconds kScrollReportDelay{1000};
// A healthy page answers the probe within milliseconds; one silent for this long is taken as
// hung when its tile closes.
constexpr Milliseconds kSilentOnClose{1000};

// A response the page cannot show, or one its server asks to save, becomes a download.
bool isDownloadResponse(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  // There may be no headers to ask, which then counts as no request to save.
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (!disposition) return false;
  while (g_ascii_isspace(*disposition)) ++disposition;
  // Only the first 10 characters are compared, without regard to case, so "Attachment;
  // filename=a.pdf" matches and "inline" does not.
  return g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

// Sorts WebKit's navigation types into the kinds loadRetry_ tells apart. A resubmitted form counts
// as a submission; followed links and the remaining types share one kind.
LoadRetry::Navigation retryKindOf(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return LoadRetry::Navigation::formSubmission;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return LoadRetry::Navigation::backForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return LoadRetry::Navigation::reload;
    default:
      return LoadRetry::Navigation::other;
  }
}

}  // namespace

// The C-style handlers behind the view's and controllers' signals. Their data pointer is the
// TileWebView itself, passed without a reference, so it holds only while connections_ keeps them
// connected; the destructor clears that list before it takes anything apart. For the gboolean
// signals of the view, TRUE means the matter is dealt with here and FALSE leaves WebKit to its
// default.
struct TileWebView::Callbacks {
  static TileWebView& of(gpointer data) { return *static_cast<TileWebView*>(data); }

  static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    TileWebView& tile = of(data);
    // A new load makes a certificate lookup for the previous one pointless, and the load hungPage_
    // was told to expect has now begun.
    if (event == WEBKIT_LOAD_STARTED) {
      tile.lostVerdict_.forget();
      tile.hungPage_->awaitedLoadEnded();
      tile.connectionSecurity_->loadStarted();
      // The reader showed the page before: the next one is shown as itself.
      tile.reader_->leave();
    }
    // From the commit on the view shows the new page, so what belonged to the old one is reset
    // here, before navigation_ handles the event.
    if (event == WEBKIT_LOAD_COMMITTED) {
      tile.manager_.contentFilters().pageReached(tile.contentManager_.get(), tile.uri());
      tile.loadRetry_.committed();
      tile.manager_.permissions().pageChanged(tile.tileId_);
      tile.manager_.pageTools().pageChanged(view);
      tile.openings_->committed();
    }
    tile.navigation_->loadChanged(event);
    // The same event again: these two run after navigation_ has handled the commit, unlike the
    // group above.
    if (event == WEBKIT_LOAD_COMMITTED) {
      tile.hungPage_->committed();
      tile.connectionSecurity_->committed();
    }
  }

  static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent event, const char* failingUri,
                             GError* error, gpointer data) {
    // The checks below run from the harmless explanation to the real failure, and the first that
    // applies ends the search: a response that became a download, a load worth one more try, a
    // certificate problem the engine did not report, and only then an error for the app.
    TileWebView& tile = of(data);
    tile.hungPage_->awaitedLoadEnded();
    // Taken before the calls below, which may change the navigation's state.
    const bool withinNavigationTime = tile.navigation_->withinNavigationTime();
    if (tile.navigation_->failedAsDownload(error)) return TRUE;
    const std::string failing = failingUri ? failingUri : "";
    if (tile.loadRetry_.retryAfter(error, failing)) {
      tile.retryLoad(failing);
      return TRUE;
    }
    // Only a load that failed before it got anywhere can have lost its verdict. The lookup takes
    // time, so the failure is reported later, from its callback.
    if (event == WEBKIT_LOAD_STARTED &&
        LostCertificateVerdict::isLost(error, failing, withinNavigationTime)) {
      tile.findLostCertificateVerdict(failing, error);
      return TRUE;
    }
    tile.navigation_->reportFailure(event, failingUri, error);
    return TRUE;  // no WebKit error page: the app shows its own
  }

  static gboolean permissionRequested(WebKitWebView* view, WebKitPermissionRequest* request,
                                      gpointer data) {
    TileWebView& tile = of(data);
    return tile.manager_.permissions().request(tile.tileId_, view, request);
  }

  static gboolean showNotification(WebKitWebView* view, WebKitNotification* notification,
                                   gpointer data) {
    TileWebView& tile = of(data);
    return tile.manager_.permissions().showNotification(tile.tileId_, view, notification);
  }

  static gboolean tlsFailed(WebKitWebView*, const char* failingUri, GTlsCertificate* certificate,
                            GTlsCertificateFlags flags, gpointer data) {
    // Noted ahead of the failure itself, so that the report loadFailed() makes afterwards can draw
    // on the certificate's problems.
    of(data).navigation_->tlsFailed(flags);
    of(data).connectionSecurity_->tlsFailed(failingUri, certificate, flags);
    return FALSE;  // load-failed follows and reports it
  }

  static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer data) {
    TileWebView& tile = of(data);
    // Navigation and new-window decisions come before the request is sent, response decisions once
    // the server has answered. Only the first kind carries a navigation action, so the cast below
    // relies on this test.
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // When openings_ takes the navigation over, neither the retry logic nor the filters hear of
      // it.
      if (tile.openings_->navigationDecided(decision)) return TRUE;
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      // Remembered in case this load fails: loadFailed() then asks loadRetry_ whether to repeat
      // it, and retryLoad() whether to repeat it as a reload.
      tile.loadRetry_.navigationDecided(
          retryKindOf(webkit_navigation_action_get_navigation_type(action)));
      // New-window actions are left out: only a navigation of this view that came from a user's
      // gesture counts as a followed link.
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
          webkit_navigation_action_is_user_gesture(action))
        tile.manager_.contentFilters().linkFollowed(
            tile.contentManager_.get(),
            webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
      return FALSE;
    }
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // Frames and other resources matter to the filters alone; the steps below would take them for
    // the page itself.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
      tile.manager_.contentFilters().frameReached(
          tile.contentManager_.get(),
          webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)));
      return FALSE;
    }
    tile.navigation_->responseDecided(webkit_response_policy_decision_get_response(response));
    if (!isDownloadResponse(response)) {
      // The filters learn the page's address here already, before the commit in loadChanged()
      // tells them again, so they can be ready when its content arrives.
      tile.manager_.contentFilters().pageReached(
          tile.contentManager_.get(),
          webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)));
      return FALSE;
    }
    // Marked before the decision is turned into a download, because that ends the load with a
    // failure which loadFailed() must recognise as no error.
    tile.navigation_->responseBecomesDownload();
    webkit_policy_decision_download(decision);
    return TRUE;
  }

  static gboolean contextMenu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                              gpointer data) {
    // Both helpers may change the menu in place; returning FALSE then lets WebKit show it.
    of(data).openings_->contextMenu(menu, hit);
    of(data).saveAs_->contextMenu(menu, hit);
    return FALSE;
  }

  static void faviconChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    of(data).favicon_->faviconChanged(webkit_web_view_get_favicon(view));
  }

  static void titleChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    of(data).pageTexts_->titleChanged(webkit_web_view_get_title(view));
  }

  static void mouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
    // A null address tells pageTexts_ that the pointer is over no link, so a link reported earlier
    // can be cleared.
    of(data).pageTexts_->hoveredLinkChanged(hit && webkit_hit_test_result_context_is_link(hit)
                                                ? webkit_hit_test_result_get_link_uri(hit)
                                                : nullptr);
  }

  static GtkWidget* createWindow(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    of(data).openings_->create(action);
    return nullptr;  // no window: the app decides where the page opens
  }

  static gboolean authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                               gpointer data) {
    TileWebView& tile = of(data);
    // Told to navigation_ before the question goes out, since the load now waits on a person
    // rather than on the server.
    if (isPasswordScheme(webkit_authentication_request_get_scheme(request)))
      tile.navigation_->loginAsked();
    AuthenticationHandler* authentication = tile.manager_.authenticationHandler();
    if (!authentication) {
      // With nobody to ask, the request goes on without credentials; left unanswered, it would
      // hold the load.
      webkit_authentication_request_authenticate(request, nullptr);
      return TRUE;
    }
    return authentication->handle(view, request);
  }

  static void uriChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    TileWebView& tile = of(data);
    const std::string url = tile.uri();
    // Outside a load the address changes only within the page: nothing more is coming.
    if (!webkit_web_view_is_loading(view)) tile.hungPage_->awaitedLoadEnded();
    // An empty address, as before the first load, is not reported.
    if (!tile.tileId_.empty() && !url.empty())
      tile.navigation_->emitNavigationEvent(url, NavigationState::urlChanged);
  }

  // WebKit let go of the load asked for without starting it (a jump within the page, a
  // navigation the policy ignored, the user staying on the page).
  static void loadingChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    if (!webkit_web_view_is_loading(view)) of(data).hungPage_->awaitedLoadEnded();
  }

  // A crashed or stopped web process leaves a dead page: the tile shows its error page, and
  // Refresh reloads in a new process.
  static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                gpointer data) {
    TileWebView& tile = of(data);
    // An end that load() or a history move brought about to get rid of a hung process is no crash:
    // the new load follows, and an error page would only cover it. One the user asked for is
    // reported, but marked as such.
    const HungPageMonitor::ProcessEnd end = tile.hungPage_->processEnded();
    if (end == HungPageMonitor::ProcessEnd::forLoad) return;
    tile.navigation_->processEnded(reason, end == HungPageMonitor::ProcessEnd::stoppedByUser);
  }

  // WebKit notices a few seconds after it asked that the page's process does not answer.
  static void responsivenessChanged(WebKitWebView*, GParamSpec*, gpointer data) {
    of(data).hungPage_->responsivenessChanged();
  }

  // Held or shown, the page waits on it.
  static gboolean scriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
    TileWebView& tile = of(data);
    tile.hungPage_->dialogShown();
    // dialogs_ has the first say. Of the dialogs it leaves, the question whether to leave the page
    // goes to the manager's own prompt, and alerts, confirmations and text prompts stay with
    // WebKit.
    if (tile.dialogs_->scriptDialog(dialog)) return TRUE;
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
      return FALSE;  // WebKit shows it
    tile.manager_.leavePage().ask(view, dialog);
    return TRUE;
  }

  static gboolean fileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
    return of(data).dialogs_->fileChooser(request);
  }

  static gboolean colourChooser(WebKitWebView*, WebKitColorChooserRequest* request, gpointer data) {
    return of(data).dialogs_->colourChooser(request);
  }

  static gboolean optionMenu(WebKitWebView*, WebKitOptionMenu* menu, GdkRectangle*, gpointer data) {
    return of(data).dialogs_->optionMenu(menu);
  }

  static void pressed(GtkGestureClick*, int, double, double, gpointer data) {
    TileWebView& tile = of(data);
    tile.openings_->pressed();
    tile.manager_.pageTools().userClicked(tile.view());
    tile.manager_.emitWebViewFocus(tile.tileId_);
  }

  static gboolean keyPressed(GtkEventControllerKey* keys, guint keyval, guint keycode,
                             GdkModifierType, gpointer data) {
    TileWebView& tile = of(data);
    // There may be no current event, in which case the key counts as an ordinary one. A modifier
    // on its own, such as Shift, is told apart because it starts nothing in the page.
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(keys));
    const bool modifier = event && gdk_key_event_is_modifier(event);
    if (tile.openings_->keyPressed(keycode, modifier))
      tile.manager_.pageTools().userPressedKey(tile.view(), keyval);
    // A key may scroll too (arrows, Page Down, Space), so it is treated like the wheel.
    tile.scrollInput();
    return FALSE;  // the page still gets the key
  }

  static gboolean scrolled(GtkEventControllerScroll*, double, double, gpointer data) {
    of(data).scrollInput();
    return FALSE;  // the page scrolls
  }

  static void keyReleased(GtkEventControllerKey*, guint, guint keycode, GdkModifierType,
                          gpointer data) {
    of(data).openings_->keyReleased(keycode);
  }
};

// The order of the members matters. The content manager, its script handler and the filters are in
// place before the view is created with them, so the first page already meets them. hungPage_
// comes last although the signal handlers and navigation_'s callback use it unchecked: nothing
// between connectView() and its creation may start a load or touch the view's address.
TileWebView::TileWebView(BrowserWebViewManager& manager, EventLoop& loop,
                         const WebViewTimeouts& timeouts, std::string tileId, ProfileId profileId,
                         WebKitNetworkSession* session, WebKitWebContext* context,
                         WebKitHardwareAccelerationPolicy acceleration)
    : manager_(manager), loop_(loop), tileId_(std::move(tileId)), profileId_(profileId) {
  const EventSender send = [this](const char* method, Value arguments) {
    sendEvent(method, std::move(arguments));
  };
  // Each view has its own content manager, so a script message names its sender.
  contentManager_.reset(webkit_user_content_manager_new());
  scriptMessages_.emplace(contentManager_.get(), tileId_, loop_, manager_.log(), send);
  manager_.contentFilters().attach(contentManager_.get(), profileId_);
  createView(session, context, acceleration);
  navigation_.emplace(view(), tileId_, loop_, manager_.log(), timeouts, send,
                      [this] { hungPage_->awaitedLoadEnded(); });
  openings_.emplace(tileId_, profileId_, manager_.profiles(), manager_.log(), send);
  saveAs_.emplace(view());
  drops_.emplace(GTK_WIDGET(view()), tileId_, manager_.log());
  pageTexts_.emplace(tileId_, loop_, send);
  favicon_.emplace(tileId_, send);
  activity_.emplace(view(), tileId_, loop_, send);
  reader_.emplace(view(), tileId_, send);
  dialogs_.emplace(view(), tileId_, send, [this] { return manager_.tileActive(tileId_); });
  connectionSecurity_.emplace(view(), tileId_, send);
  connectView();
  addControllers();
  hungPage_.emplace(view(), tileId_, loop_, manager_.log(), send,
                    [this](const std::string& url) { load(url); });
}

void TileWebView::createView(WebKitNetworkSession* session, WebKitWebContext* context,
                             WebKitHardwareAccelerationPolicy acceleration) {
  // The network session, web context and content manager can be set only at construction, hence
  // g_object_new(). A new widget's reference is floating; sinking it makes view_ an owner, so the
  // view outlives its removal from a parent box.
  view_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "web-context", context,
                   "user-content-manager", contentManager_.get(), nullptr))));
  WebKitSettings* settings = webkit_web_view_get_settings(view());
  webkit_settings_set_user_agent(settings, kUserAgent);
  webkit_settings_set_hardware_acceleration_policy(settings, acceleration);
  // Camera and microphone reach a page the user allowed them to.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // The inspector, and "Inspect Element" in the page's context menu.
  webkit_settings_set_enable_developer_extras(settings, TRUE);
}

void TileWebView::connectView() {
  WebKitWebView* view = this->view();
  // Each handler id goes into connections_ with its instance, which is what lets the destructor
  // disconnect them in one step. A handler connected without this could run with a dangling tile.
  auto keep = [this, view](gulong handlerId) { connections_.emplace_back(view, handlerId); };
  // A handler that fails answers "not handled", so WebKit does what it does by default; but a
  // notification the app could not take is not shown behind its back.
  keep(connectGuarded<"Reporting a page's load", &Callbacks::loadChanged>(view, "load-changed",
                                                                          this));
  keep(connectGuarded<"Reporting a page's failed load", &Callbacks::loadFailed>(view, "load-failed",
                                                                                this));
  keep(g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(Callbacks::tlsFailed),
                        this));
  keep(connectGuarded<"Deciding on a page's navigation", &Callbacks::decidePolicy>(
      view, "decide-policy", this));
  keep(connectGuarded<"Opening a window a page asked for", &Callbacks::createWindow>(view, "create",
                                                                                     this));
  keep(connectGuarded<"Asking for a page's login", &Callbacks::authenticate>(view, "authenticate",
                                                                             this));
  keep(connectGuarded<"Asking for a page's permission", &Callbacks::permissionRequested>(
      view, "permission-request", this));
  keep(connectGuarded<"Showing a page's notification", &Callbacks::showNotification, TRUE>(
      view, "show-notification", this));
  keep(connectGuarded<"Reporting a page's address", &Callbacks::uriChanged>(view, "notify::uri",
                                                                            this));
  keep(connectGuarded<"Noting the end of a page's load", &Callbacks::loadingChanged>(
      view, "notify::is-loading", this));
  keep(connectGuarded<"Reporting a page's title", &Callbacks::titleChanged>(view, "notify::title",
                                                                            this));
  keep(connectGuarded<"Reporting a page's icon", &Callbacks::faviconChanged>(
      view, "notify::favicon", this));
  keep(connectGuarded<"Reporting the link under the pointer", &Callbacks::mouseTargetChanged>(
      view, "mouse-target-changed", this));
  keep(connectGuarded<"Building a page's context menu", &Callbacks::contextMenu>(
      view, "context-menu", this));
  keep(connectGuarded<"Reporting a page that stopped", &Callbacks::processTerminated>(
      view, "web-process-terminated", this));
  keep(connectGuarded<"Noting a page that stops answering", &Callbacks::responsivenessChanged>(
      view, "notify::is-web-process-responsive", this));
  keep(connectGuarded<"Noting a page's dialog", &Callbacks::scriptDialog>(view, "script-dialog",
                                                                          this));
  keep(connectGuarded<"Holding a page's file chooser", &Callbacks::fileChooser>(
      view, "run-file-chooser", this));
  keep(connectGuarded<"Holding a page's colour chooser", &Callbacks::colourChooser>(
      view, "run-color-chooser", this));
  keep(connectGuarded<"Holding a page's list", &Callbacks::optionMenu>(view, "show-option-menu",
                                                                       this));
}

template <typename Controller>
Controller* TileWebView::addController(Controller* controller) {
  // Two references are in play: controllers_ adopts the one the controller was created with, and
  // gtk_widget_add_controller() takes over the extra one made below. Without that extra reference
  // both would release the same one.
  auto* base = GTK_EVENT_CONTROLLER(controller);
  controllers_.emplace_back(base);
  // Sees the input without taking it from the page.
  gtk_event_controller_set_propagation_phase(base, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(GTK_WIDGET(view()), GTK_EVENT_CONTROLLER(g_object_ref(base)));
  return controller;
}

void TileWebView::addControllers() {
  GtkGesture* click = gtk_gesture_click_new();
  // Button 0 stands for all mouse buttons; by default a click gesture listens to the primary one
  // only.
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
  connections_.emplace_back(click, connectGuarded<"Noting a click in a page", &Callbacks::pressed>(
                                       click, "pressed", this));
  addController(click);
  GtkEventController* keys = gtk_event_controller_key_new();
  connections_.emplace_back(
      keys, connectGuarded<"Noting a key pressed in a page", &Callbacks::keyPressed>(
                keys, "key-pressed", this));
  connections_.emplace_back(
      keys, g_signal_connect(keys, "key-released", G_CALLBACK(Callbacks::keyReleased), this));
  addController(keys);
  GtkEventController* scroll =
      gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
  // The connection's instance is the controller, not the view, so the controller's handlers are
  // cut by the same clear() as the view's.
  connections_.emplace_back(
      scroll,
      connectGuarded<"Noting a scroll in a page", &Callbacks::scrolled>(scroll, "scroll", this));
  addController(scroll);
}

// Takes the tile down in a fixed order: shared services forget the view while it and its content
// manager still exist, then the signals are cut, then the helpers that work on the view go, and
// last the view is removed and disposed. Moving a step up or down can leave a service with a
// pointer to a view that is gone, or let a late signal reach a half-destroyed tile.
TileWebView::~TileWebView() {
  WebKitWebView* view = this->view();
  if (AuthenticationHandler* authentication = manager_.authenticationHandler())
    authentication->viewDisposed(view);
  if (FormLoginKeeper* logins = manager_.formLogins()) logins->viewDisposed(view);
  manager_.permissions().viewGone(tileId_);
  manager_.pageTools().detach(view);
  manager_.contentFilters().detach(contentManager_.get());
  // Whoever still holds the view or its content manager must not reach this, which goes.
  connections_.clear();
  // These three were given the view or callbacks into this object, so they go while both are still
  // whole.
  activity_.reset();
  reader_.reset();
  dialogs_.reset();
  manager_.leavePage().viewGone(view);
  // With the handlers cut, the cancellation this causes is no longer reported to the app.
  webkit_web_view_stop_loading(view);
  // Dropped, the view asks its process to close, and the page runs its unload handlers. A page
  // that does not answer never reads that and keeps a core busy until WebKit gives up on it:
  // only that one is ended at once. Each view has a process of its own.
  if (!webkit_web_view_get_is_web_process_responsive(view) ||
      hungPage_->silentFor(kSilentOnClose)) {
    // Either sign is enough: WebKit's own verdict, which comes only after some seconds, or a probe
    // that has gone unanswered for 1000 ms.
    manager_.log().write("Tile %s: ending its page, which does not answer", tileId_.c_str());
    webkit_web_view_terminate_web_process(view);
  }
  scriptMessages_.reset();
  drops_.reset();
  // A parent box holds a reference of its own and would go on showing the view.
  if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view))) {
    if (GTK_IS_BOX(parent)) gtk_box_remove(GTK_BOX(parent), GTK_WIDGET(view));
  }
  // A call still out to the page (the hang probe's question, a script's result) holds the view
  // until the page answers, and a page that has begun to spin never does: the view would keep
  // its process and network session for good. Disposed now, it closes its page whoever holds it.
  g_object_run_dispose(G_OBJECT(view));
}

std::string TileWebView::uri() const {
  const char* uri = webkit_web_view_get_uri(view());
  return uri ? uri : "";
}

// Starts a load of the address. It sends no start event, since hungPage_ calls it directly as
// well; navigate() adds that. Once the port check has passed, the order is: end a hung process,
// clear leftovers and start the timer, announce the load to hungPage_ and the filters, and only
// then hand it to the engine.
void TileWebView::load(const std::string& url) {
  // An address that cannot be parsed gives a null result, hence port -1 and an empty scheme; it
  // passes the port check and is left to WebKit to judge.
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  const int port = uri ? g_uri_get_port(uri) : -1;
  // Copied into a string before the GUri is released. GLib gives schemes in lower case, so "HTTP"
  // is caught by the comparison below too.
  const std::string scheme = uri && g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  if (uri) g_uri_unref(uri);
  // WebKitGTK would silently show a blank page instead.
  if ((scheme == "http" || scheme == "https") && isRestrictedPort(port)) {
    // N_() only marks the text for translation; it is passed on here in English.
    navigation_->emitNavigationError(url, kWebKitErrorDomain,
                                     webkit_error::kCannotUseRestrictedPort,
                                     N_("Not allowed to use restricted network port"));
    return;
  }
  // First of all, so that the load does not land in a process that never reads it.
  // processTerminated() then sees an end made for a load and shows no error.
  hungPage_->endHungProcess();
  startRequestTimer(url);
  hungPage_->expectLoad(url);
  manager_.contentFilters().navigationStarting(contentManager_.get(), url);
  // The address is captured by value because the load may run after this call has returned.
  whenFiltersInForce(url, [this, url] { webkit_web_view_load_uri(view(), url.c_str()); });
}

// Runs the load once the filters apply, which may be later. Until then the engine knows nothing of
// it, so waitingUrl_ keeps the address for stopLoading() to report. It is set before the request,
// since the callback that clears it might run at once.
void TileWebView::whenFiltersInForce(const std::string& url, std::function<void()> load) {
  waitingUrl_ = url;
  manager_.contentFilters().loadWhenInForce(contentManager_.get(), [this, load = std::move(load)] {
    waitingUrl_.clear();
    load();
  });
}

// The start is reported before load() checks the address, so even a refused port gives the app a
// start followed by an error.
void TileWebView::navigate(const std::string& url) {
  navigation_->emitNavigationEvent(url, NavigationState::start);
  load(url);
}

// Drops a queued retry and a running certificate lookup first; either could otherwise replace or
// report over the page the user goes back to.
void TileWebView::goBack() {
  hungPage_->endHungProcess();
  retryStart_.reset();
  lostVerdict_.forget();
  openings_->setAppNavigationPending(true);
  WebKitBackForwardListItem* item =
      webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(view()));
  // At the start of the list there is no item: the current address stands in for the wait, the
  // filters are not told of a new navigation, and WebKit has nowhere to go.
  const std::string target = item ? webkit_back_forward_list_item_get_uri(item) : uri();
  if (item) manager_.contentFilters().navigationStarting(contentManager_.get(), target);
  whenFiltersInForce(target, [this] { webkit_web_view_go_back(view()); });
}

// Mirrors goBack() with the item ahead; a change to the steps of one belongs in the other.
void TileWebView::goForward() {
  hungPage_->endHungProcess();
  retryStart_.reset();
  lostVerdict_.forget();
  openings_->setAppNavigationPending(true);
  WebKitBackForwardListItem* item =
      webkit_back_forward_list_get_forward_item(webkit_web_view_get_back_forward_list(view()));
  const std::string target = item ? webkit_back_forward_list_item_get_uri(item) : uri();
  if (item) manager_.contentFilters().navigationStarting(contentManager_.get(), target);
  whenFiltersInForce(target, [this] { webkit_web_view_go_forward(view()); });
}

void TileWebView::reload(ReloadCache cache) {
  hungPage_->endHungProcess();
  retryStart_.reset();
  lostVerdict_.forget();
  openings_->setAppNavigationPending(true);
  // Unlike the history moves, a reload tells hungPage_ which address to expect.
  hungPage_->expectLoad(uri());
  manager_.contentFilters().navigationStarting(contentManager_.get(), uri());
  whenFiltersInForce(uri(), [this, cache] {
    if (cache == ReloadCache::bypass)
      webkit_web_view_reload_bypass_cache(view());
    else
      webkit_web_view_reload(view());
  });
}

// A load can be in one of four places: in a certificate lookup, in a queued retry, waiting for
// filters, or in the engine. The first three leave WebKit nothing to stop, so the cancellation is
// reported here, and each returns to keep it to one report. In the last case WebKit fails the load
// itself, and loadFailed() deals with it.
void TileWebView::stopLoading() {
  hungPage_->awaitedLoadEnded();
  if (lostVerdict_.pending()) {
    lostVerdict_.forget();
    navigation_->emitNavigationError(lostVerdict_.url(), kUrlErrorDomain, url_error::kCancelled,
                                     N_("Load request cancelled"));
    return;
  }
  // A retry about to start has no load for the engine to stop and report.
  if (std::exchange(retryStart_, nullptr)) {
    navigation_->emitNavigationError(loadRetry_.retriedUrl(), kUrlErrorDomain,
                                     url_error::kCancelled, N_("Load request cancelled"));
    return;
  }
  // Nor has a load still waiting for the filter lists.
  if (manager_.contentFilters().dropWaitingLoad(contentManager_.get())) {
    // The exchange empties waitingUrl_ as it hands the address over, because the dropped load's
    // callback will not clear it.
    navigation_->emitNavigationError(std::exchange(waitingUrl_, {}), kUrlErrorDomain,
                                     url_error::kCancelled, "Load request cancelled");
    return;
  }
  webkit_web_view_stop_loading(view());
}

// False means the state was not accepted and no load was started; the caller has to open the
// address another way. True says only that the list is in place: the current entry loads once the
// filters apply, and a failure then arrives as an event.
bool TileWebView::restore(const std::string& sessionState, const std::string& url) {
  if (!WebViewSessionState::restore(view(), sessionState, url)) return false;
  startRequestTimer(url);
  manager_.contentFilters().navigationStarting(contentManager_.get(), url);
  whenFiltersInForce(url, [this] { WebViewSessionState::loadCurrentEntry(view()); });
  return true;
}

DownloadOrigin TileWebView::takeDownloadOrigin(const std::string& url) {
  // Both marks are taken before they are combined. Calling takeSaveAs() inside the || would skip
  // it whenever there was a gesture, and its mark would be left for a later download.
  const bool gesture = openings_->takeDownloadGesture();
  const bool saveAs = saveAs_->takeSaveAs(url);
  return {tileId_, profileId_, uri(), gesture || saveAs, saveAs};
}

// The common start of a load the app makes itself. It cancels a queued retry and a lookup of the
// previous load, then marks the coming navigation as the app's, so that openings_ does not take it
// for one the page began.
void TileWebView::startRequestTimer(const std::string& url) {
  retryStart_.reset();
  lostVerdict_.forget();
  openings_->setAppNavigationPending(true);
  navigation_->startRequestTimer(url);
}

// On a turn of its own: the engine finishes the failed load after its failure.
void TileWebView::retryLoad(const std::string& url) {
  manager_.log().write("Tile %s: the engine lost the load of %s; loading it once more",
                       tileId_.c_str(), url.c_str());
  // Both are read now, because startRequestTimer() in the callback marks the navigation as the
  // app's and the new attempt may change what loadRetry_ remembers.
  const bool byUser = openings_->navigationByUser();
  const bool reload = loadRetry_.retryIsReload();
  retryStart_ = loop_.startTimer(Milliseconds(0), [this, url, byUser, reload] {
    retryStart_.reset();
    startRequestTimer(url);
    // Has to follow startRequestTimer(), which has just set this to true; the retry keeps the
    // standing of the navigation it repeats.
    openings_->setAppNavigationPending(byUser);
    // Retried as what it was: a new load of the address would be a new visit, not a reload.
    if (reload)
      webkit_web_view_reload(view());
    else
      webkit_web_view_load_uri(view(), url.c_str());
  });
}

void TileWebView::findLostCertificateVerdict(const std::string& url, const GError* error) {
  manager_.log().write("Tile %s: the engine dropped the load of %s unjudged; asking its server",
                       tileId_.c_str(), url.c_str());
  // The error belongs to the signal that delivered it and is gone once the handler returns, so the
  // callback gets a copy. A shared pointer lets the callback itself be copied and frees the error
  // with the last one.
  const std::shared_ptr<GError> failure(g_error_copy(error), g_error_free);
  lostVerdict_.find(
      url, [this, url, failure](GTlsCertificate* certificate, GTlsCertificateFlags problems,
                                const std::string& why) {
        if (!certificate) {
          // The lookup found nothing better, so the app gets the engine's own error, as if no
          // lookup had been made.
          manager_.log().write("Tile %s: no certificate to show for %s (%s)", tileId_.c_str(),
                               url.c_str(), why.c_str());
          navigation_->reportFailure(WEBKIT_LOAD_STARTED, url.c_str(), failure.get());
          return;
        }
        // As the engine reports a certificate it refuses.
        navigation_->tlsFailed(problems);
        // As with a refusal by the engine, the certificate is noted before the failure is
        // reported. The report names the started stage because loadFailed() begins a lookup for
        // that one only.
        connectionSecurity_->tlsFailed(url.c_str(), certificate, problems);
        const GErrorPtr refused(g_error_new_literal(G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE,
                                                    N_("Unacceptable TLS certificate")));
        navigation_->reportFailure(WEBKIT_LOAD_STARTED, url.c_str(), refused.get());
      });
}

// The first input starts the timer and later ones are ignored until it fires; they do not push it
// back. Input at 0, 200 and 900 ms gives one report at about 1000 ms, and input at 1100 ms the
// next at about 2100 ms. Steady scrolling is thus still reported about once a second.
void TileWebView::scrollInput() {
  if (scrollReport_) return;
  scrollReport_ = loop_.startTimer(kScrollReportDelay, [this] {
    // Cleared before sending, so that the next input can start a new timer.
    scrollReport_.reset();
    sendEvent(PageScroll::kEvent, PageScroll{tileId_}.encode());
  });
}

void TileWebView::sendEvent(const char* method, Value arguments) {
  manager_.sendEvent(method, std::move(arguments));
}

}  // namespace quill
