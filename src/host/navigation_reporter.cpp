/*
 * Follows a tile's load from request to finish or failure and sends the app an event for each
 * step. startRequestTimer comes first, then loadChanged and responseDecided as WebKit reports
 * progress. On a failure failedAsDownload sorts out downloads, and reportFailure reports the rest.
 * Flags set along the way (a time-out, TLS errors, a cancelled login) decide how the failure is
 * reported, so each is cleared before it could colour a later load.
 */
#include "host/navigation_reporter.h"

#include <gio/gio.h>
#include <glib/gi18n.h>

#include <utility>

#include "base/channel/navigation_error_codes.h"
#include "base/channel/webview_events.h"
#include "host/authentication_handler.h"
#include "host/navigation_error.h"

namespace quill {
namespace {

std::string uriOf(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

}  // namespace

// The loop, log and time-outs are kept by reference and must outlive this object.
NavigationReporter::NavigationReporter(WebKitWebView* view, std::string tileId, EventLoop& loop,
                                       const HostLog& log, const WebViewTimeouts& timeouts,
                                       EventSender send, std::function<void()> requestTimedOut)
    : view_(view),
      tileId_(std::move(tileId)),
      loop_(loop),
      log_(log),
      timeouts_(timeouts),
      sendEvent_(std::move(send)),
      requestTimedOut_(std::move(requestTimedOut)) {}

void NavigationReporter::emitNavigationEvent(const std::string& url, NavigationState state,
                                             std::optional<std::int64_t> status) {
  log_.write("navigationEvent %s %s %s", tileId_.c_str(), std::string(nameOf(state)).c_str(),
             url.c_str());
  sendEvent_(NavigationEvent::kEvent, NavigationEvent{tileId_, url, state, status}.encode());
}

void NavigationReporter::emitNavigationError(const std::string& failingUrl,
                                             const std::string& domain, std::int64_t code,
                                             const std::string& message) {
  const std::string& tileId = tileId_;
  log_.write("navigationError %s %s %d %s", tileId.c_str(), domain.c_str(), static_cast<int>(code),
             message.c_str());
  // Carries both the page's present address and the failing one, which may differ. The code is
  // narrowed to int for the log only.
  sendEvent_(NavigationError::kEvent,
             NavigationError{tileId, uriOf(view_), failingUrl, domain, code, message}.encode());
}

void NavigationReporter::startRequestTimer(const std::string& url) {
  stoppedByRequestTimeout_ = false;
  // Set again by WEBKIT_LOAD_STARTED; the timer reads it to learn whether WebKit will report the
  // stop itself.
  started_ = false;
  requestTimeout_ = loop_.startTimer(timeouts_.request, [this, url] {
    requestTimeout_.reset();
    requestTimedOut_();
    if (!started_) {
      // Stopped before WebKit started the load, it reports nothing at all: report it here.
      webkit_web_view_stop_loading(view_);
      emitNavigationError(url, kUrlErrorDomain, url_error::kTimedOut, N_("The request timed out."));
      return;
    }
    // Set before the stop, since the failure may arrive during that call. It turns WebKit's
    // "cancelled" into a time-out in reportFailure.
    stoppedByRequestTimeout_ = true;
    webkit_web_view_stop_loading(view_);
  });
}

void NavigationReporter::loadChanged(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // What the previous load left is cleared before anything is sent. A stale tlsErrors_, for
      // one, would have a plain connection failure reported as a certificate problem.
      cancelledLoginHost_.reset();
      failed_ = false;
      responseBecameDownload_ = false;
      started_ = true;
      tlsErrors_ = 0;
      emitNavigationEvent(uriOf(view_), NavigationState::provisional);
      // Only reports; the request timer runs on. With the default times a silent server gives this
      // error 8 seconds after the start, and the load is stopped 60 seconds after it was asked
      // for.
      navigationTimeout_ = loop_.startTimer(timeouts_.navigation, [this] {
        navigationTimeout_.reset();
        emitNavigationError("", kUrlErrorDomain, url_error::kTimedOut, N_("Navigation timed out"));
      });
      break;
    case WEBKIT_LOAD_COMMITTED:
      cancelledLoginHost_.reset();
      requestTimeout_.reset();
      emitNavigationEvent(uriOf(view_), NavigationState::commit);
      navigationTimeout_.reset();
      break;
    case WEBKIT_LOAD_FINISHED:
      stopTimers();
      // WebKit also finishes a load that failed; the failure was reported already.
      if (failed_) {
        // One failure hides one finish; the next load's finish is sent again.
        failed_ = false;
        break;
      }
      emitNavigationEvent(uriOf(view_), NavigationState::finish);
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
}

void NavigationReporter::responseDecided(WebKitURIResponse* response) {
  const char* uri = webkit_uri_response_get_uri(response);
  const std::string url = uri ? uri : "";
  std::optional<std::int64_t> status;
  // Only HTTP answers have a status: "about:blank" or a "file:" address is sent without one. Both
  // prefixes include the colon, so "https:" needs its own test.
  if (url.rfind("http:", 0) == 0 || url.rfind("https:", 0) == 0)
    status = static_cast<std::int64_t>(webkit_uri_response_get_status_code(response));
  emitNavigationEvent(url, NavigationState::response, status);
}

bool NavigationReporter::failedAsDownload(const GError* error) {
  // Set for downloads too, so that the finish WebKit sends next is not reported. Stopping the
  // timers makes withinNavigationTime() false, so a caller that needs it must ask before this
  // call.
  failed_ = true;
  stopTimers();
  // The response is being downloaded: the tile keeps its page, and the load has not failed.
  if (std::exchange(responseBecameDownload_, false) && error &&
      error->domain == WEBKIT_POLICY_ERROR &&
      error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) {
    emitNavigationEvent(uriOf(view_), NavigationState::download);
    return true;
  }
  return false;
}

void NavigationReporter::reportFailure(WebKitLoadEvent event, const char* failingUri,
                                       const GError* error) {
  const std::string failing = failingUri ? failingUri : "";
  // TLS flags noted by tlsFailed outrank the error's own code. The network state is asked only
  // now, at the failure, to tell "not connected" from an unknown or unreachable host.
  const NavigationErrorInfo info =
      tlsErrors_
          ? mapTlsErrors(tlsErrors_, error ? error->message : "")
          : mapLoadError(error,
                         !g_network_monitor_get_network_available(g_network_monitor_get_default()),
                         stoppedByRequestTimeout_);
  stoppedByRequestTimeout_ = false;
  emitNavigationError(failing, info.domain, info.code, info.message);
  // The host is taken out whether or not its page is shown, so it serves a single failure.
  // WEBKIT_LOAD_STARTED means the load failed before it committed.
  if (const auto host = std::exchange(cancelledLoginHost_, std::nullopt);
      host && event == WEBKIT_LOAD_STARTED && failingUri &&
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    // In place of the page that asked for the login, under its address: the tile keeps the
    // address the user asked for, and a reload asks for the login again. A frame's login leaves
    // its page as it is.
    const std::string page = authenticationCancelledPage(*host);
    webkit_web_view_load_alternate_html(view_, page.c_str(), failingUri, nullptr);
  }
}

void NavigationReporter::loginAsked() {
  stopTimers();
}

void NavigationReporter::processEnded(WebKitWebProcessTerminationReason reason,
                                      bool stoppedByUser) {
  stopTimers();
  // The memory limit is tested first, so it names the cause even when stoppedByUser is set.
  const char* message = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                            ? N_("This page used too much memory.")
                        : stoppedByUser ? N_("The page was stopped because it was not responding.")
                                        : N_("The page stopped working.");
  emitNavigationError(uriOf(view_), kWebProcessTerminatedDomain, static_cast<std::int64_t>(reason),
                      message);
}

void NavigationReporter::stopTimers() {
  navigationTimeout_.reset();
  requestTimeout_.reset();
}

}  // namespace quill
