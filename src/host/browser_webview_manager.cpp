#include "host/browser_webview_manager.h"

#include <gio/gio.h>
#include <jsc/jsc.h>

#include <algorithm>
#include <set>

#include "core/async/guarded_callback.h"
#include "core/channel/navigation_error_codes.h"
#include "core/utils/gobject_ptr.h"
#include "core/utils/rate_window.h"
#include "core/utils/text.h"
#include "core/utils/url_utils.h"
#include "host/authentication_handler.h"
#include "host/awaited_load.h"
#include "host/load_retry.h"
#include "host/navigation_error.h"
#include "host/normalised_uri.h"
#include "host/responsiveness_probe.h"
#include "host/script_message_bridge.h"
#include "host/script_message_converter.h"
#include "host/webview_container.h"
#include "host/webview_session_state.h"

namespace quill {
namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.3 Safari/605.1.15";
// A page's title and link addresses go to the app cut to this length, and at most once in this
// time: a page that rewrites its title in a loop must not flood the channel.
constexpr std::size_t kMaxPageTextBytes = 4096;
constexpr Milliseconds kPageTextInterval{50};
// A page may post this many script messages a second; the rest are dropped.
constexpr std::size_t kScriptMessagesPerSecond = ScriptMessageLimits().maxMessagesPerSecond;
// Input that may scroll the page is reported once this long after it began: the app keeps the
// scroll position, and wheel events come by the hundred.
constexpr Milliseconds kScrollReportDelay{1000};
// A healthy page answers the probe within milliseconds; one silent for this long is taken as
// hung when its tile closes.
constexpr Milliseconds kSilentOnClose{1000};

std::string uriOf(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

// A response the page cannot show, or one its server asks to save, becomes a download.
bool isDownloadResponse(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (!disposition) return false;
  while (g_ascii_isspace(*disposition)) ++disposition;
  return g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

// {"changed": true} overlaid with the message's entries, in one pass over them.
Value registryChangedArguments(Value message) {
  ValueMap arguments{{Value("changed"), Value(true)}};
  if (!message.isMap()) return Value(std::move(arguments));
  for (MapEntry& entry : message.asMap()) {
    if (entry.key.isString() && entry.key.asString() == "changed")
      arguments.front().value = std::move(entry.value);
    else
      arguments.push_back(std::move(entry));
  }
  return Value(std::move(arguments));
}

}  // namespace

struct BrowserWebViewManager::ManagedView {
  BrowserWebViewManager* manager = nullptr;
  std::string tileId;
  std::string profileId;
  GObjectPtr<WebKitWebView> view;
  GObjectPtr<WebKitUserContentManager> contentManager;
  // The view's click gesture and key controller; the view holds them too.
  GObjectPtr<GtkGesture> click;
  GObjectPtr<GtkEventController> keys;
  GObjectPtr<GtkEventController> scroll;
  std::unique_ptr<Timer> scrollReport;
  // A press or key since the page last opened a tile: each user action opens at most one.
  bool userActionUnspent = false;
  std::unique_ptr<Timer> navigationTimeout;
  std::unique_ptr<Timer> requestTimeout;
  LoadRetry loadRetry;
  std::unique_ptr<Timer> retryStart;
  RateWindow scriptMessages{kScriptMessagesPerSecond, 1'000'000};
  RateWindow droppedMessageLines{1, 1'000'000};
  // Keys held down: a repeat of one is not a new action.
  std::set<guint> keysDown;
  bool failed = false;
  bool started = false;
  // The app asked for the next navigation (typed address, back, reload): the user's action.
  bool appNavigationPending = false;
  // The navigation under way was started by the user's action; spent by a download.
  bool navigationGesture = false;
  // The page's response is being saved as a download instead of shown.
  bool responseBecameDownload = false;
  bool stoppedByRequestTimeout = false;
  // What the app last heard: the page stopped answering.
  bool reportedUnresponsive = false;
  // The process is being ended for a load the app asked for: its end is no failure to report.
  bool restartingProcess = false;
  // The process is being ended because the user chose to stop the page.
  bool stoppingPage = false;
  AwaitedLoad awaitedLoad;
  unsigned int tlsErrors = 0;
  // The user cancelled a login of the load under way: the host whose page shows when it fails.
  std::optional<std::string> cancelledLoginHost;
  // The page's title and the link under the pointer, and what the app last heard of them.
  std::string title;
  std::string sentTitle;
  std::string hoveredLink;
  std::string sentHoveredLink;
  std::unique_ptr<Timer> pageTextTimer;
  // The actions of the context menu last shown.
  std::vector<GObjectPtr<GSimpleAction>> menuActions;
  std::unique_ptr<ResponsivenessProbe> probe;
};

namespace {

// What a context-menu entry opens; owned by its action, so it lives as long as the menu.
struct MenuLinkTarget {
  BrowserWebViewManager* manager;
  std::weak_ptr<bool> managerAlive;
  std::string tileId;
  std::string url;
  std::string profileId;
};

void openLinkFromMenu(GSimpleAction*, GVariant*, gpointer data) {
  auto* target = static_cast<MenuLinkTarget*>(data);
  if (target->managerAlive.expired()) return;
  // Choosing the entry is the user's action: the menu cannot be opened or chosen by a page.
  target->manager->requestLinkTile(target->tileId, target->url, /*background=*/true,
                                   target->profileId);
}

}  // namespace

// WebKit and GTK signal handlers; the user data is the ManagedView.
struct ManagedViewCallbacks {
  using Managed = BrowserWebViewManager::ManagedView;

  static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    BrowserWebViewManager& manager = *managed->manager;
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        managed->cancelledLoginHost.reset();
        managed->failed = false;
        managed->responseBecameDownload = false;
        managed->started = true;
        managed->awaitedLoad.clear();
        managed->tlsErrors = 0;
        manager.emitNavigationEvent(manager.tileIdOf(view), uriOf(view), "provisional");
        managed->navigationTimeout =
            manager.loop_.startTimer(manager.timeouts_.navigation, [managed] {
              managed->navigationTimeout.reset();
              managed->manager->emitNavigationError(managed->view.get(), "", kUrlErrorDomain,
                                                    url_error::kTimedOut, "Navigation timed out");
            });
        break;
      case WEBKIT_LOAD_COMMITTED:
        managed->cancelledLoginHost.reset();
        managed->requestTimeout.reset();
        managed->loadRetry.committed();
        manager.permissions_.pageChanged(managed->tileId);
        manager.pageTools_->pageChanged(view);
        // The new page shows: what led to it cannot account for a download of its script.
        managed->navigationGesture = false;
        manager.emitNavigationEvent(manager.tileIdOf(view), uriOf(view), "commit");
        managed->navigationTimeout.reset();
        managed->probe->resume();
        break;
      case WEBKIT_LOAD_FINISHED:
        managed->requestTimeout.reset();
        managed->navigationTimeout.reset();
        // WebKit also finishes a load that failed; the failure was reported already.
        if (managed->failed) {
          managed->failed = false;
          break;
        }
        manager.emitNavigationEvent(manager.tileIdOf(view), uriOf(view), "finish");
        break;
      case WEBKIT_LOAD_REDIRECTED:
        break;
    }
  }

  static gboolean loadFailed(WebKitWebView* view, WebKitLoadEvent event, const char* failingUri,
                             GError* error, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    managed->failed = true;
    managed->awaitedLoad.clear();
    managed->navigationTimeout.reset();
    managed->requestTimeout.reset();
    // The response is being downloaded: the tile keeps its page, and the load has not failed.
    if (std::exchange(managed->responseBecameDownload, false) && error &&
        error->domain == WEBKIT_POLICY_ERROR &&
        error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) {
      managed->manager->emitNavigationEvent(managed->tileId, uriOf(view), "download");
      return TRUE;
    }
    const std::string failing = failingUri ? failingUri : "";
    if (managed->loadRetry.retryAfter(error, failing)) {
      managed->manager->retryLoad(*managed, failing);
      return TRUE;
    }
    const NavigationErrorInfo info =
        managed->tlsErrors
            ? mapTlsErrors(managed->tlsErrors, error ? error->message : "")
            : mapLoadError(
                  error, !g_network_monitor_get_network_available(g_network_monitor_get_default()),
                  managed->stoppedByRequestTimeout);
    managed->stoppedByRequestTimeout = false;
    managed->manager->emitNavigationError(view, failing, info.domain, info.code, info.message);
    if (const auto host = std::exchange(managed->cancelledLoginHost, std::nullopt);
        host && event == WEBKIT_LOAD_STARTED && failingUri &&
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
      // In place of the page that asked for the login, under its address: the tile keeps the
      // address the user asked for, and a reload asks for the login again. A frame's login
      // leaves its page as it is.
      const std::string page = authenticationCancelledPage(*host);
      webkit_web_view_load_alternate_html(view, page.c_str(), failingUri, nullptr);
    }
    return TRUE;  // no WebKit error page: the app shows its own
  }

  static gboolean permissionRequested(WebKitWebView* view, WebKitPermissionRequest* request,
                                      gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    return managed->manager->permissions_.request(managed->tileId, view, request);
  }

  static gboolean showNotification(WebKitWebView* view, WebKitNotification* notification,
                                   gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    return managed->manager->permissions_.showNotification(managed->tileId, view, notification);
  }

  static gboolean tlsFailed(WebKitWebView*, const char*, GTlsCertificate*,
                            GTlsCertificateFlags flags, gpointer data) {
    static_cast<Managed*>(data)->tlsErrors = flags;
    return FALSE;  // load-failed follows and reports it
  }

  static gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      if (linkClickPolicy(view, decision, managed)) return TRUE;
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      managed->navigationGesture = webkit_navigation_action_is_user_gesture(action) ||
                                   std::exchange(managed->appNavigationPending, false);
      const WebKitNavigationType navigationType =
          webkit_navigation_action_get_navigation_type(action);
      managed->loadRetry.navigationDecided(retryKindOf(navigationType));
      return FALSE;
    }
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    WebKitURIResponse* uriResponse = webkit_response_policy_decision_get_response(response);
    const char* uri = webkit_uri_response_get_uri(uriResponse);
    const std::string url = uri ? uri : "";
    Value extra;
    if (url.rfind("http:", 0) == 0 || url.rfind("https:", 0) == 0)
      extra = Value::map({{"status", static_cast<std::int64_t>(
                                         webkit_uri_response_get_status_code(uriResponse))}});
    managed->manager->emitNavigationEvent(managed->manager->tileIdOf(view), url, "response",
                                          std::move(extra));
    if (!isDownloadResponse(response)) return FALSE;
    managed->responseBecameDownload = true;
    webkit_policy_decision_download(decision);
    return TRUE;
  }

  static LoadRetry::Navigation retryKindOf(WebKitNavigationType type) {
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

  // Middle click, Control+click and Shift+click on a link open it in a tile of its own (Shift
  // makes that tile active) instead of here; it counts as the click's one opening.
  static gboolean linkClickPolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                  Managed* managed) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (!action ||
        webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
      return FALSE;
    const guint button = webkit_navigation_action_get_mouse_button(action);
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    const bool control = (modifiers & GDK_CONTROL_MASK) != 0;
    const bool shift = (modifiers & GDK_SHIFT_MASK) != 0;
    const bool middle = button == GDK_BUTTON_MIDDLE;
    if (!middle && !(button == GDK_BUTTON_PRIMARY && (control || shift))) return FALSE;
    webkit_policy_decision_ignore(decision);
    const std::string source = managed->manager->tileIdOf(view);
    if (const std::optional<std::string> url = openingAllowed(source, action, managed))
      managed->manager->requestLinkTile(source, *url, /*background=*/!shift);
    return TRUE;
  }

  // The address a page's navigation may open in a tile of its own: only a user's action opens
  // one, and only one (a page cannot flood the layout), and only a web page. Refusals are logged.
  static std::optional<std::string> openingAllowed(const std::string& source,
                                                   WebKitNavigationAction* action,
                                                   Managed* managed) {
    BrowserWebViewManager& manager = *managed->manager;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    std::string url = uri ? uri : "";
    const bool byUserAction = webkit_navigation_action_is_user_gesture(action) &&
                              std::exchange(managed->userActionUnspent, false);
    if (!byUserAction) {
      manager.log_.write("Refused a new tile from %s: not opened by a user action", source.c_str());
      return std::nullopt;
    }
    if (!isOpenableByPage(url)) {
      manager.log_.write("Refused a new tile from %s: a page may open only web pages there",
                         source.c_str());
      return std::nullopt;
    }
    if (source.empty()) return std::nullopt;
    return url;
  }

  // The link entries name tiles, and offer each other profile.
  static gboolean contextMenu(WebKitWebView* view, WebKitContextMenu* menu,
                              WebKitHitTestResult* hit, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    managed->menuActions.clear();
    if (!hit || !webkit_hit_test_result_context_is_link(hit)) return FALSE;
    const char* uri = webkit_hit_test_result_get_link_uri(hit);
    const std::string url = uri ? uri : "";
    int position = -1;
    int index = 0;
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next, ++index) {
      auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
      if (webkit_context_menu_item_get_stock_action(entry) ==
          WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW) {
        webkit_context_menu_remove(menu, entry);
        position = index;
        break;
      }
    }
    if (!isOpenableByPage(url)) return FALSE;
    BrowserWebViewManager& manager = *managed->manager;
    const std::string source = manager.tileIdOf(view);
    auto add = [&](const std::string& label, const std::string& profileId) {
      // Names are unique within the menu: its action group holds them by name.
      const std::string name = "quill-open-link-" + std::to_string(managed->menuActions.size());
      GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
      auto* target = new MenuLinkTarget{&manager, manager.alive_, source, url, profileId};
      g_object_set_data_full(G_OBJECT(action), "quill-link-target", target,
                             [](gpointer data) { delete static_cast<MenuLinkTarget*>(data); });
      connectGuarded<"Opening a link from the menu", &openLinkFromMenu>(action, "activate", target);
      managed->menuActions.emplace_back(action);
      webkit_context_menu_insert(
          menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action), label.c_str(), nullptr),
          position);
      if (position >= 0) ++position;
    };
    add("Open Link in New Tile", "");
    for (const auto& [profileId, label] : manager.profiles()) {
      if (profileId != managed->profileId) add("Open Link in Profile " + label, profileId);
    }
    return FALSE;
  }

  static void titleChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    const char* title = webkit_web_view_get_title(view);
    managed->title = truncatedUtf8(title ? title : "", kMaxPageTextBytes);
    managed->manager->schedulePageTexts(*managed);
  }

  static void mouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    const char* uri = hit && webkit_hit_test_result_context_is_link(hit)
                          ? webkit_hit_test_result_get_link_uri(hit)
                          : nullptr;
    managed->hoveredLink = truncatedUtf8(uri ? uri : "", kMaxPageTextBytes);
    managed->manager->schedulePageTexts(*managed);
  }

  static GtkWidget* createWindow(WebKitWebView* view, WebKitNavigationAction* action,
                                 gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    BrowserWebViewManager& manager = *managed->manager;
    const std::string source = manager.tileIdOf(view);
    if (const std::optional<std::string> url = openingAllowed(source, action, managed))
      manager.requestLinkTile(source, *url, /*background=*/false);
    return nullptr;  // no window: the app decides where the page opens
  }

  static gboolean authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                               gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    // The user may take their time over a login: the load's time-outs do not run meanwhile.
    if (isPasswordScheme(webkit_authentication_request_get_scheme(request))) {
      managed->navigationTimeout.reset();
      managed->requestTimeout.reset();
    }
    if (!managed->manager->authentication_) {
      webkit_authentication_request_authenticate(request, nullptr);
      return TRUE;
    }
    return managed->manager->authentication_->handle(view, request);
  }

  static void uriChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    const std::string tileId = managed->manager->tileIdOf(view);
    const std::string url = uriOf(view);
    // Outside a load the address changes only within the page: nothing more is coming.
    if (!webkit_web_view_is_loading(view)) managed->awaitedLoad.clear();
    if (!tileId.empty() && !url.empty())
      managed->manager->emitNavigationEvent(tileId, url, "urlChanged");
  }

  // WebKit let go of the load asked for without starting it (a jump within the page, a
  // navigation the policy ignored, the user staying on the page).
  static void loadingChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    if (!webkit_web_view_is_loading(view)) static_cast<Managed*>(data)->awaitedLoad.clear();
  }

  // A crashed or stopped web process leaves a dead page: the tile shows its error page, and
  // Refresh reloads in a new process.
  static void processTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    BrowserWebViewManager& manager = *managed->manager;
    // The next process starts afresh.
    managed->probe->pause();
    manager.reportResponsiveness(*managed, true);
    if (std::exchange(managed->restartingProcess, false)) return;
    managed->navigationTimeout.reset();
    managed->requestTimeout.reset();
    const bool stopped = std::exchange(managed->stoppingPage, false);
    const char* message = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                              ? "This page used too much memory."
                          : stopped ? "The page was stopped because it was not responding."
                                    : "The page stopped working.";
    manager.emitNavigationError(view, uriOf(view), kWebProcessTerminatedDomain,
                                static_cast<std::int64_t>(reason), message);
  }

  // WebKit notices a few seconds after it asked that the page's process does not answer.
  static void responsivenessChanged(WebKitWebView*, GParamSpec*, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    managed->manager->responsivenessChanged(*managed);
  }

  // An open dialog holds the page's process until the user answers: that wait is no hang.
  static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer data) {
    static_cast<Managed*>(data)->probe->dialogShown();
    return FALSE;  // WebKit shows it
  }

  static void pressed(GtkGestureClick*, int, double, double, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    managed->userActionUnspent = true;
    managed->manager->pageTools_->userClicked(managed->view.get());
    managed->keysDown.clear();  // releases may have gone elsewhere while the view had no focus
    managed->manager->emitWebViewFocus(managed->tileId);
  }

  // A fresh press of a key that is not a modifier is an action; its repeats are not, or a
  // held key would let a page open a tile for each.
  static gboolean keyPressed(GtkEventControllerKey* keys, guint keyval, guint keycode,
                             GdkModifierType, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(keys));
    const bool modifier = event && gdk_key_event_is_modifier(event);
    if (managed->keysDown.insert(keycode).second && !modifier) {
      managed->userActionUnspent = true;
      managed->manager->pageTools_->userPressedKey(managed->view.get(), keyval);
    }
    managed->manager->scrollInput(*managed);
    return FALSE;  // the page still gets the key
  }

  static gboolean scrolled(GtkEventControllerScroll*, double, double, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    managed->manager->scrollInput(*managed);
    return FALSE;  // the page scrolls
  }

  static void keyReleased(GtkEventControllerKey*, guint, guint keycode, GdkModifierType,
                          gpointer data) {
    static_cast<Managed*>(data)->keysDown.erase(keycode);
  }

  static void scriptMessage(WebKitUserContentManager*, JSCValue* body, gpointer data) {
    auto* managed = static_cast<Managed*>(data);
    BrowserWebViewManager& manager = *managed->manager;
    switch (managed->scriptMessages.admit(manager.loop_.nowUs())) {
      case RateWindow::Verdict::admitted:
        break;
      case RateWindow::Verdict::firstRefusal:
        manager.log_.write("Dropping script messages from %s: over %zu a second",
                           managed->tileId.c_str(), kScriptMessagesPerSecond);
        return;
      case RateWindow::Verdict::refused:
        return;
    }
    ConvertedScriptMessage converted =
        ScriptMessageBridge::unwrap(ScriptMessageConverter().convert(body));
    if (!converted.value) {
      // A page can send such notes at will: one line a second at most.
      if (managed->droppedMessageLines.admit(manager.loop_.nowUs()) ==
          RateWindow::Verdict::admitted)
        manager.log_.write("Dropped a script message from %s: over the %s limit",
                           managed->tileId.c_str(), converted.exceededLimit.c_str());
      return;
    }
    manager.sendEvent("registryChanged", registryChangedArguments(std::move(*converted.value)));
  }
};

BrowserWebViewManager::BrowserWebViewManager(EventLoop& loop, HostLog& log,
                                             ProfileSessions& sessions, Timeouts timeouts)
    : loop_(loop),
      log_(log),
      sessions_(sessions),
      timeouts_(timeouts),
      pageTools_(std::make_unique<PageToolsHandler>(loop, log,
                                                    [this](const char* method, Value arguments) {
                                                      sendEvent(method, std::move(arguments));
                                                    })) {}

BrowserWebViewManager::~BrowserWebViewManager() {
  for (const std::string& tileId : tileIds()) disposeWebView(tileId);
  for (const auto& [tileId, containers] : containers_) {
    for (WebViewContainer* container : containers) container->forgetManager();
  }
}

void BrowserWebViewManager::setWebProcessMemoryLimit(unsigned int megabytes) {
  memoryLimit_ = WebProcessMemoryLimit(megabytes);
  log_.write("Web processes may use %u MiB each", megabytes);
}

std::string BrowserWebViewManager::profileLabel(const std::string& profileId) const {
  for (const auto& [id, label] : profiles_) {
    if (id == profileId) return label;
  }
  return profileId;
}

void BrowserWebViewManager::sendEvent(const char* method, Value arguments) {
  if (channel_) channel_->sendEvent(method, std::move(arguments));
}

BrowserWebViewManager::ManagedView* BrowserWebViewManager::managed(WebKitWebView* view) const {
  for (const auto& [tileId, managed] : views_) {
    if (managed->view.get() == view) return managed.get();
  }
  return nullptr;
}

BrowserWebViewManager::ManagedView* BrowserWebViewManager::managed(
    const std::string& tileId) const {
  auto it = views_.find(tileId);
  return it == views_.end() ? nullptr : it->second.get();
}

WebKitWebView* BrowserWebViewManager::webView(const std::string& tileId) const {
  ManagedView* entry = managed(tileId);
  return entry ? entry->view.get() : nullptr;
}

std::string BrowserWebViewManager::currentUrl(WebKitWebView* view) const {
  return uriOf(view);
}

std::string BrowserWebViewManager::tileIdOf(WebKitWebView* view) const {
  ManagedView* entry = managed(view);
  return entry ? entry->tileId : "";
}

std::string BrowserWebViewManager::profileIdOf(WebKitWebView* view) const {
  ManagedView* entry = managed(view);
  return entry ? entry->profileId : "";
}

std::vector<std::string> BrowserWebViewManager::tileIds() const {
  std::vector<std::string> ids;
  for (const auto& [tileId, entry] : views_) ids.push_back(tileId);
  return ids;
}

WebKitWebView* BrowserWebViewManager::createWebView(const std::string& tileId,
                                                    const std::string& profileId,
                                                    WebKitNetworkSession* session) {
  auto entry = std::make_unique<ManagedView>();
  ManagedView* managed = entry.get();
  managed->manager = this;
  managed->tileId = tileId;
  managed->profileId = profileId;

  // Each view has its own content manager, so a script message names its sender.
  managed->contentManager.reset(webkit_user_content_manager_new());
  WebKitUserContentManager* contentManager = managed->contentManager.get();
  connectGuarded<"Handling a page's script message", &ManagedViewCallbacks::scriptMessage>(
      contentManager, "script-message-received::registryChanged", managed);
  ScriptMessageBridge::install(contentManager, "registryChanged", ScriptMessageLimits());
  managed->view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "network-session", session, "web-context",
      permissions_.contextFor(profileId), "user-content-manager", contentManager, nullptr))));
  WebKitWebView* view = managed->view.get();
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_user_agent(settings, kUserAgent);
  webkit_settings_set_hardware_acceleration_policy(settings, acceleration_);
  // Camera and microphone reach a page the user allowed them to.
  webkit_settings_set_enable_media_stream(settings, TRUE);

  // A handler that fails answers "not handled", so WebKit does what it does by default; but a
  // notification the app could not take is not shown behind its back.
  connectGuarded<"Reporting a page's load", &ManagedViewCallbacks::loadChanged>(
      view, "load-changed", managed);
  connectGuarded<"Reporting a page's failed load", &ManagedViewCallbacks::loadFailed>(
      view, "load-failed", managed);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(ManagedViewCallbacks::tlsFailed),
                   managed);
  connectGuarded<"Deciding on a page's navigation", &ManagedViewCallbacks::decidePolicy>(
      view, "decide-policy", managed);
  connectGuarded<"Opening a window a page asked for", &ManagedViewCallbacks::createWindow>(
      view, "create", managed);
  connectGuarded<"Asking for a page's login", &ManagedViewCallbacks::authenticate>(
      view, "authenticate", managed);
  connectGuarded<"Asking for a page's permission", &ManagedViewCallbacks::permissionRequested>(
      view, "permission-request", managed);
  connectGuarded<"Showing a page's notification", &ManagedViewCallbacks::showNotification, TRUE>(
      view, "show-notification", managed);
  connectGuarded<"Reporting a page's address", &ManagedViewCallbacks::uriChanged>(
      view, "notify::uri", managed);
  connectGuarded<"Noting the end of a page's load", &ManagedViewCallbacks::loadingChanged>(
      view, "notify::is-loading", managed);
  connectGuarded<"Reporting a page's title", &ManagedViewCallbacks::titleChanged>(
      view, "notify::title", managed);
  connectGuarded<"Reporting the link under the pointer", &ManagedViewCallbacks::mouseTargetChanged>(
      view, "mouse-target-changed", managed);
  connectGuarded<"Building a page's context menu", &ManagedViewCallbacks::contextMenu>(
      view, "context-menu", managed);
  connectGuarded<"Reporting a page that stopped", &ManagedViewCallbacks::processTerminated>(
      view, "web-process-terminated", managed);
  connectGuarded<"Noting a page that stops answering",
                 &ManagedViewCallbacks::responsivenessChanged>(
      view, "notify::is-web-process-responsive", managed);
  connectGuarded<"Noting a page's dialog", &ManagedViewCallbacks::scriptDialog>(
      view, "script-dialog", managed);
  // Sees the press without taking it from the page.
  managed->click.reset(gtk_gesture_click_new());
  GtkGesture* click = managed->click.get();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
  connectGuarded<"Noting a click in a page", &ManagedViewCallbacks::pressed>(click, "pressed",
                                                                             managed);
  gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(g_object_ref(click)));
  managed->keys.reset(gtk_event_controller_key_new());
  GtkEventController* keys = managed->keys.get();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  connectGuarded<"Noting a key pressed in a page", &ManagedViewCallbacks::keyPressed>(
      keys, "key-pressed", managed);
  g_signal_connect(keys, "key-released", G_CALLBACK(ManagedViewCallbacks::keyReleased), managed);
  gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(g_object_ref(keys)));
  managed->scroll.reset(gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES));
  GtkEventController* scroll = managed->scroll.get();
  gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
  connectGuarded<"Noting a scroll in a page", &ManagedViewCallbacks::scrolled>(scroll, "scroll",
                                                                               managed);
  gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(g_object_ref(scroll)));

  managed->probe = std::make_unique<ResponsivenessProbe>(
      loop_, view, [this, managed] { responsivenessChanged(*managed); });

  views_[tileId] = std::move(entry);
  pageTools_->attach(tileId, view);
  if (webViewCreated_) webViewCreated_(view);
  return view;
}

WebKitWebView* BrowserWebViewManager::ensureWebView(const std::string& tileId,
                                                    const std::optional<std::string>& url,
                                                    const std::string& profileId,
                                                    const std::string& sessionState) {
  if (ManagedView* existing = managed(tileId)) {
    const std::optional<std::string> parsed = url ? normalisedUri(*url) : std::nullopt;
    if (!parsed) return existing->view.get();
    const std::optional<std::string> current = normalisedUri(currentUrl(existing->view.get()));
    if (current == parsed) return existing->view.get();
    load(*existing, *url);
    return existing->view.get();
  }
  makeWebView(tileId, profileId);
  startWebView(tileId, url, profileId, sessionState);
  return webView(tileId);
}

void BrowserWebViewManager::makeWebView(const std::string& tileId, const std::string& profileId) {
  createWebView(tileId, profileId, sessions_.sessionFor(profileId));
  attachToNewestContainer(tileId);
}

void BrowserWebViewManager::startWebView(const std::string& tileId,
                                         const std::optional<std::string>& url,
                                         const std::string& profileId,
                                         const std::string& sessionState) {
  if (!url || !normalisedUri(*url) || !managed(tileId)) return;
  emitNavigationEvent(tileId, *url, "start");
  const bool restored =
      !sessionState.empty() && restoreOrRecreate(tileId, profileId, sessionState, *url);
  if (!restored) load(*managed(tileId), *url);
  // A view the state could not be given to was made anew.
  attachToNewestContainer(tileId);
}

std::vector<WebViewCreationQueue::Step> BrowserWebViewManager::creationSteps() {
  using Request = WebViewCreationQueue::Request;
  return {
      [this](const Request& request) { permissions_.contextFor(request.profileId); },
      [this](const Request& request) { sessions_.sessionFor(request.profileId); },
      [this](const Request&) {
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
                                                          const std::string& profileId,
                                                          const std::string& sessionState) {
  // A view made but not started yet starts first, so that it is not loaded twice.
  if (managed(tileId)) creations_.createNow(tileId);
  if (!managed(tileId)) return creations_.add({tileId, url, profileId, sessionState});
  ensureWebView(tileId, url, profileId, sessionState);
  Completion<Done> made;
  made.resolve(Done{});
  return made;
}

// The page comes back with its back/forward list and scroll position, loaded once; a state that
// cannot be used leaves a new view that loads the address as a tile without one would.
bool BrowserWebViewManager::restoreOrRecreate(const std::string& tileId,
                                              const std::string& profileId,
                                              const std::string& sessionState,
                                              const std::string& url) {
  ManagedView* entry = managed(tileId);
  if (WebViewSessionState::restore(entry->view.get(), sessionState, url)) {
    startRequestTimer(*entry, url);
    return true;
  }
  log_.write("Tile %s: its saved back/forward list cannot be restored; loading its address",
             tileId.c_str());
  disposeWebView(tileId);
  createWebView(tileId, profileId, sessions_.sessionFor(profileId));
  return false;
}

void BrowserWebViewManager::load(ManagedView& managed, const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  const int port = uri ? g_uri_get_port(uri) : -1;
  const std::string scheme = uri && g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  if (uri) g_uri_unref(uri);
  // WebKitGTK would silently show a blank page instead.
  if ((scheme == "http" || scheme == "https") && isRestrictedPort(port)) {
    emitNavigationError(managed.view.get(), url, kWebKitErrorDomain,
                        webkit_error::kCannotUseRestrictedPort,
                        "Not allowed to use restricted network port");
    return;
  }
  endHungProcess(managed);
  startRequestTimer(managed, url);
  managed.awaitedLoad.expect(url, loop_.nowUs());
  webkit_web_view_load_uri(managed.view.get(), url.c_str());
}

// On a turn of its own: the engine finishes the failed load after its failure.
void BrowserWebViewManager::retryLoad(ManagedView& managed, const std::string& url) {
  log_.write("Tile %s: the engine lost the load of %s; loading it once more",
             managed.tileId.c_str(), url.c_str());
  const bool byUser = managed.navigationGesture;
  const bool reload = managed.loadRetry.retryIsReload();
  ManagedView* target = &managed;
  managed.retryStart = loop_.startTimer(Milliseconds(0), [this, target, url, byUser, reload] {
    target->retryStart.reset();
    startRequestTimer(*target, url);
    target->appNavigationPending = byUser;
    // Retried as what it was: a new load of the address would be a new visit, not a reload.
    if (reload)
      webkit_web_view_reload(target->view.get());
    else
      webkit_web_view_load_uri(target->view.get(), url.c_str());
  });
}

void BrowserWebViewManager::startRequestTimer(ManagedView& managed, const std::string& url) {
  managed.retryStart.reset();
  managed.stoppedByRequestTimeout = false;
  managed.started = false;
  managed.appNavigationPending = true;
  ManagedView* target = &managed;
  managed.requestTimeout = loop_.startTimer(timeouts_.request, [this, target, url] {
    target->requestTimeout.reset();
    target->awaitedLoad.clear();
    if (!target->started) {
      // Stopped before WebKit started the load, it reports nothing at all: report it here.
      webkit_web_view_stop_loading(target->view.get());
      emitNavigationError(target->view.get(), url, kUrlErrorDomain, url_error::kTimedOut,
                          "The request timed out.");
      return;
    }
    target->stoppedByRequestTimeout = true;
    webkit_web_view_stop_loading(target->view.get());
  });
}

std::string BrowserWebViewManager::disposeWebView(const std::string& tileId) {
  creations_.drop(tileId);
  auto it = views_.find(tileId);
  if (it == views_.end()) return {};
  std::string state = WebViewSessionState::capture(it->second->view.get());
  std::unique_ptr<ManagedView> entry = std::move(it->second);
  views_.erase(it);
  WebKitWebView* view = entry->view.get();
  if (authentication_) authentication_->viewDisposed(view);
  permissions_.viewGone(tileId);
  pageTools_->detach(view);
  // Whoever still holds the view or its content manager must not reach the record, which goes.
  g_signal_handlers_disconnect_by_data(view, entry.get());
  g_signal_handlers_disconnect_by_data(entry->contentManager.get(), entry.get());
  g_signal_handlers_disconnect_by_data(entry->click.get(), entry.get());
  g_signal_handlers_disconnect_by_data(entry->keys.get(), entry.get());
  g_signal_handlers_disconnect_by_data(entry->scroll.get(), entry.get());
  webkit_web_view_stop_loading(view);
  // Dropped, the view asks its process to close, and the page runs its unload handlers. A page
  // that does not answer never reads that and keeps a core busy until WebKit gives up on it:
  // only that one is ended at once. Each view has a process of its own.
  if (!webkit_web_view_get_is_web_process_responsive(view) ||
      entry->probe->silentFor(kSilentOnClose)) {
    log_.write("Tile %s: ending its page, which does not answer", tileId.c_str());
    webkit_web_view_terminate_web_process(view);
  }
  ScriptMessageBridge::uninstall(entry->contentManager.get(), "registryChanged");
  for (WebViewContainer* container : containers_[tileId]) container->release(GTK_WIDGET(view));
  if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view))) {
    if (GTK_IS_BOX(parent)) gtk_box_remove(GTK_BOX(parent), GTK_WIDGET(view));
  }
  return state;
}

std::string BrowserWebViewManager::sessionState(const std::string& tileId) const {
  WebKitWebView* view = webView(tileId);
  return view ? WebViewSessionState::capture(view) : std::string();
}

void BrowserWebViewManager::scrollInput(ManagedView& managed) {
  if (managed.scrollReport) return;
  ManagedView* target = &managed;
  managed.scrollReport = loop_.startTimer(kScrollReportDelay, [this, target] {
    target->scrollReport.reset();
    sendEvent("pageScrolled", Value::map({{"tileId", target->tileId}}));
  });
}

void BrowserWebViewManager::navigate(const std::string& tileId, const std::string& url) {
  ManagedView* entry = managed(tileId);
  if (!entry || !normalisedUri(url)) return;
  userActivated(tileId);
  emitNavigationEvent(tileId, url, "start");
  load(*entry, url);
}

void BrowserWebViewManager::goBack(const std::string& tileId) {
  if (ManagedView* entry = managed(tileId)) {
    userActivated(tileId);
    endHungProcess(*entry);
    entry->retryStart.reset();
    entry->appNavigationPending = true;
    webkit_web_view_go_back(entry->view.get());
  }
}

void BrowserWebViewManager::goForward(const std::string& tileId) {
  if (ManagedView* entry = managed(tileId)) {
    userActivated(tileId);
    endHungProcess(*entry);
    entry->retryStart.reset();
    entry->appNavigationPending = true;
    webkit_web_view_go_forward(entry->view.get());
  }
}

void BrowserWebViewManager::reload(const std::string& tileId, bool bypassCache) {
  ManagedView* entry = managed(tileId);
  if (!entry) return;
  userActivated(tileId);
  endHungProcess(*entry);
  entry->retryStart.reset();
  entry->appNavigationPending = true;
  entry->awaitedLoad.expect(currentUrl(entry->view.get()), loop_.nowUs());
  if (bypassCache)
    webkit_web_view_reload_bypass_cache(entry->view.get());
  else
    webkit_web_view_reload(entry->view.get());
}

void BrowserWebViewManager::stopLoading(const std::string& tileId) {
  ManagedView* entry = managed(tileId);
  if (!entry) return;
  entry->awaitedLoad.clear();
  // A retry about to start has no load for the engine to stop and report.
  if (std::exchange(entry->retryStart, nullptr)) {
    emitNavigationError(entry->view.get(), entry->loadRetry.retriedUrl(), kUrlErrorDomain,
                        url_error::kCancelled, "Load request cancelled");
    return;
  }
  webkit_web_view_stop_loading(entry->view.get());
}

void BrowserWebViewManager::stopPage(const std::string& tileId) {
  ManagedView* entry = managed(tileId);
  if (!entry) return;
  log_.write("Tile %s: stopping its page", tileId.c_str());
  entry->stoppingPage = true;
  webkit_web_view_terminate_web_process(entry->view.get());
  // Reported before the call returns: a tile without a process has nothing to stop.
  entry->stoppingPage = false;
}

// A hung process would hold the load the user asked for until it timed out.
void BrowserWebViewManager::endHungProcess(ManagedView& managed) {
  if (responds(managed)) return;
  log_.write("Tile %s: ending its hung page for the new load", managed.tileId.c_str());
  endProcessForLoad(managed);
}

void BrowserWebViewManager::endProcessForLoad(ManagedView& managed) {
  managed.restartingProcess = true;
  webkit_web_view_terminate_web_process(managed.view.get());
  // WebKit reports the end before it returns; a later end is a failure of its own.
  managed.restartingProcess = false;
}

bool BrowserWebViewManager::responds(const ManagedView& managed) const {
  return webkit_web_view_get_is_web_process_responsive(managed.view.get()) &&
         !managed.probe->overdue();
}

void BrowserWebViewManager::responsivenessChanged(ManagedView& managed) {
  const bool responsive = responds(managed);
  if (!responsive && !managed.awaitedLoad.pending(loop_.nowUs()).empty()) {
    restartForAwaitedLoad(managed.tileId);
    return;
  }
  reportResponsiveness(managed, responsive);
}

// The page stopped answering while a load the user asked for waited on it: the load goes on in
// a new process. On a later turn: WebKit is still telling its views about the process.
void BrowserWebViewManager::restartForAwaitedLoad(const std::string& tileId) {
  loop_.post([this, alive = std::weak_ptr<bool>(alive_), tileId] {
    if (alive.expired()) return;
    ManagedView* entry = managed(tileId);
    // A dialog shown meanwhile (the leave-page question) holds the load, not a hang.
    if (!entry || responds(*entry)) return;
    const std::string url = entry->awaitedLoad.pending(loop_.nowUs());
    if (url.empty()) return;
    log_.write("Tile %s: its hung page held up a new load; ending it", tileId.c_str());
    endProcessForLoad(*entry);
    load(*entry, url);
  });
}

void BrowserWebViewManager::reportResponsiveness(ManagedView& managed, bool responsive) {
  if (managed.reportedUnresponsive != responsive) return;
  managed.reportedUnresponsive = !responsive;
  log_.write("Tile %s: its page %s", managed.tileId.c_str(),
             responsive ? "responds" : "stopped responding");
  sendEvent("pageResponsivenessChanged",
            Value::map({{"tileId", managed.tileId}, {"responsive", responsive}}));
}

void BrowserWebViewManager::loginCancelled(WebKitWebView* view, const std::string& host) {
  if (ManagedView* entry = managed(view)) entry->cancelledLoginHost = host;
}

// ---------------------------------------------------------------------------------- embedding

WebViewContainer* BrowserWebViewManager::createContainer(const std::string& tileId,
                                                         const std::optional<std::string>& url,
                                                         const std::string& profileId) {
  auto* container = Gtk::make_managed<WebViewContainer>(*this, tileId);
  containers_[tileId].push_back(container);
  // A view still waiting to be made is made next, with its saved state, on a turn of its own;
  // the container adopts it then.
  if (creations_.waiting(tileId)) {
    creations_.moveToFront(tileId);
    attachToNewestContainer(tileId);
    return container;
  }
  ensureWebView(tileId, url, profileId);
  attachToNewestContainer(tileId);
  return container;
}

void BrowserWebViewManager::containerDestroyed(WebViewContainer* container) {
  auto& list = containers_[container->tileId()];
  std::erase(list, container);
  if (list.empty()) containers_.erase(container->tileId());
}

void BrowserWebViewManager::attachToNewestContainer(const std::string& tileId) {
  ManagedView* entry = managed(tileId);
  auto it = containers_.find(tileId);
  if (!entry || it == containers_.end() || it->second.empty()) return;
  it->second.back()->adopt(GTK_WIDGET(entry->view.get()));
}

// ------------------------------------------------------------------------------------ events

void BrowserWebViewManager::emitNavigationEvent(const std::string& tileId, const std::string& url,
                                                const std::string& state, Value extra) {
  Value arguments = Value::map({{"tileId", tileId}, {"url", url}, {"state", state}});
  if (extra.isMap()) {
    for (auto& entry : extra.asMap()) arguments.set(entry.key.asString(), entry.value);
  }
  log_.write("navigationEvent %s %s %s", tileId.c_str(), state.c_str(), url.c_str());
  sendEvent("navigationEvent", std::move(arguments));
}

void BrowserWebViewManager::emitNavigationError(WebKitWebView* view, const std::string& failingUrl,
                                                const std::string& domain, std::int64_t code,
                                                const std::string& message) {
  if (!channel_) return;
  const std::string tileId = view ? tileIdOf(view) : "";
  log_.write("navigationError %s %s %d %s", tileId.c_str(), domain.c_str(), static_cast<int>(code),
             message.c_str());
  sendEvent("navigationError", Value::map({{"tileId", tileId},
                                           {"url", view ? currentUrl(view) : ""},
                                           {"failingUrl", failingUrl},
                                           {"domain", domain},
                                           {"code", code},
                                           {"message", message}}));
}

void BrowserWebViewManager::emitWebViewFocus(const std::string& tileId) {
  userActivated(tileId);
  sendEvent("webviewFocus", Value::map({{"tileId", tileId}}));
}

DownloadOrigin BrowserWebViewManager::takeDownloadOrigin(WebKitWebView* view) {
  ManagedView* entry = view ? managed(view) : nullptr;
  if (!entry) return {};
  return {entry->tileId, entry->profileId, currentUrl(view),
          std::exchange(entry->navigationGesture, false)};
}

void BrowserWebViewManager::userActivated(const std::string& tileId) {
  if (authentication_) authentication_->tileActivated(tileId);
}

void BrowserWebViewManager::requestLinkTile(const std::string& sourceTileId, const std::string& url,
                                            bool background, const std::string& profileId) {
  if (sourceTileId.empty()) return;
  log_.write("newTileRequest from %s url=%s%s", sourceTileId.c_str(), url.c_str(),
             background ? " (background)" : "");
  Value arguments =
      Value::map({{"sourceTileId", sourceTileId}, {"url", url}, {"background", background}});
  if (!profileId.empty()) arguments.set("profileId", profileId);
  sendEvent("newTileRequest", std::move(arguments));
}

void BrowserWebViewManager::schedulePageTexts(ManagedView& managed) {
  if (managed.pageTextTimer) return;
  ManagedView* target = &managed;
  managed.pageTextTimer = loop_.startTimer(kPageTextInterval, [this, target] {
    target->pageTextTimer.reset();
    sendPageTexts(*target);
  });
}

void BrowserWebViewManager::sendPageTexts(ManagedView& managed) {
  if (managed.title != managed.sentTitle) {
    managed.sentTitle = managed.title;
    sendEvent("titleChanged", Value::map({{"tileId", managed.tileId}, {"title", managed.title}}));
  }
  if (managed.hoveredLink != managed.sentHoveredLink) {
    managed.sentHoveredLink = managed.hoveredLink;
    sendEvent("linkHovered",
              Value::map({{"tileId", managed.tileId}, {"url", managed.hoveredLink}}));
  }
}

// ----------------------------------------------------------------------------------- scripts

void BrowserWebViewManager::executeJS(const std::string& tileId, const std::string& script) {
  if (WebKitWebView* view = webView(tileId))
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void BrowserWebViewManager::executeJSWithResult(const std::string& tileId,
                                                const std::string& script, ScriptReply reply) {
  WebKitWebView* view = webView(tileId);
  if (!view) {
    reply(MethodFailure{"no_webview", Value("Missing WebView"), Value()});
    return;
  }
  struct Pending {
    ScriptReply reply;
  };
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        guardCallback("Answering with a script's result", [&] {
          GError* rawError = nullptr;
          const GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(
              WEBKIT_WEB_VIEW(source), result, &rawError));
          const GErrorPtr error(rawError);
          if (error) {
            // A promise, function or node cannot be returned: that counts as no value.
            const bool unsupported = error->domain == WEBKIT_JAVASCRIPT_ERROR &&
                                     error->code == WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT;
            pending->reply(unsupported
                               ? MethodResponse(MethodSuccess{Value("")})
                               : MethodResponse(MethodFailure{
                                     "js_error", Value(std::string(error->message)), Value()}));
            return;
          }
          if (!value || jsc_value_is_undefined(value.get())) {
            pending->reply(MethodSuccess{Value("")});
          } else if (jsc_value_is_string(value.get())) {
            gchar* text = jsc_value_to_string(value.get());
            pending->reply(MethodSuccess{Value(std::string(text))});
            g_free(text);
          } else {
            pending->reply(MethodFailure{"js_error", Value("Unsupported JS result"), Value()});
          }
        });
      },
      new Pending{std::move(reply)});
}

// --------------------------------------------------------------------------------- data stores

void BrowserWebViewManager::clearAllWebsiteData(const std::vector<std::string>& profileIds,
                                                std::function<void()> done) {
  std::vector<WebKitNetworkSession*> stores;
  auto add = [&stores](WebKitNetworkSession* session) {
    if (std::find(stores.begin(), stores.end(), session) == stores.end()) stores.push_back(session);
  };
  for (const std::string& profileId : profileIds) add(sessions_.sessionFor(profileId));
  add(sessions_.defaultSession());
  // Stores of profiles that are no longer configured: "reset all data" means all of it.
  for (const std::string& storeId : sessions_.storeIdsOnDisk())
    add(sessions_.sessionForStoreId(storeId));

  struct Clearing {
    BrowserWebViewManager* manager;
    std::weak_ptr<bool> alive;
    std::size_t pending;
    std::function<void()> done;
  };
  auto* clearing = new Clearing{this, alive_, stores.size(), std::move(done)};
  for (WebKitNetworkSession* session : stores) {
    webkit_website_data_manager_clear(
        webkit_network_session_get_website_data_manager(session), WEBKIT_WEBSITE_DATA_ALL, 0,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          guardCallback("Clearing a profile's website data", [&] {
            GError* rawError = nullptr;
            webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                     &rawError);
            const GErrorPtr error(rawError);
            auto* state = static_cast<Clearing*>(data);
            if (error && !state->alive.expired())
              state->manager->log().write("Clearing website data failed: %s", error->message);
            if (--state->pending > 0) return;
            std::unique_ptr<Clearing> finished(state);
            // Passwords last: the new sessions start on the cleared directories.
            if (!finished->alive.expired())
              finished->manager->clearCredentials(std::nullopt, std::nullopt);
            finished->done();
          });
        },
        clearing);
  }
}

void BrowserWebViewManager::clearCredentials(const std::optional<std::string>& host,
                                             const std::optional<int>& port) {
  if (authentication_) authentication_->clear(host, port);
  replaceSessionsOf(sessions_.knownProfileIds());
}

// WebKit keeps a typed password for the life of a session; only a new session forgets it. Live
// views move to the new session at their current page, in their containers, with no "start".
void BrowserWebViewManager::replaceSessionsOf(const std::vector<std::string>& profileIds) {
  for (const std::string& profileId : profileIds) {
    WebKitNetworkSession* session = sessions_.replace(profileId);
    for (const std::string& tileId : tileIds()) {
      ManagedView* entry = managed(tileId);
      if (!entry || entry->profileId != profileId) continue;
      const std::string url = currentUrl(entry->view.get());
      disposeWebView(tileId);
      createWebView(tileId, profileId, session);
      if (!url.empty()) load(*managed(tileId), url);
      attachToNewestContainer(tileId);
    }
  }
}

}  // namespace quill
