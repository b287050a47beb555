#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/async/event_loop.h"
#include "base/channel/value.h"
#include "base/channel/webview_events.h"
#include "host/event_sender.h"
#include "host/host_log.h"

namespace quill {

struct WebViewTimeouts {
  // Reported as "Navigation timed out" without stopping the load.
  Milliseconds navigation{8000};
  // A load that neither committed nor failed by then is stopped and reported.
  Milliseconds request{60000};
};

// Tells the app each step of a tile's loads ("start", "provisional", "response", "commit",
// "finish", "download", "urlChanged") and each failure, mapped onto the codes the app expects,
// and runs the loads' time-outs.
class NavigationReporter {
 public:
  // `requestTimedOut` runs when a load is stopped for its time-out: nothing awaits it any more.
  NavigationReporter(WebKitWebView* view, std::string tileId, EventLoop& loop, const HostLog& log,
                     const WebViewTimeouts& timeouts, EventSender send,
                     std::function<void()> requestTimedOut);
  NavigationReporter(const NavigationReporter&) = delete;
  NavigationReporter& operator=(const NavigationReporter&) = delete;

  void emitNavigationEvent(const std::string& url, NavigationState state,
                           std::optional<std::int64_t> status = std::nullopt);
  void emitNavigationError(const std::string& failingUrl, const std::string& domain,
                           std::int64_t code, const std::string& message);

  // A load of `url` is asked for: it has this long to commit.
  void startRequestTimer(const std::string& url);
  void loadChanged(WebKitLoadEvent event);
  // The page's main response arrived.
  void responseDecided(WebKitURIResponse* response);
  // The response is saved as a download instead of shown.
  void responseBecomesDownload() { responseBecameDownload_ = true; }
  void tlsFailed(GTlsCertificateFlags flags) { tlsErrors_ = flags; }
  // The load under way has not run past its navigation time.
  bool withinNavigationTime() const { return navigationTimeout_ != nullptr; }
  // The load failed. True when it only became a download (the tile keeps its page), which is
  // reported as such.
  bool failedAsDownload(const GError* error);
  // Reports the failure of a load that is not tried again.
  void reportFailure(WebKitLoadEvent event, const char* failingUri, const GError* error);
  // The user may take their time over a login: the load's time-outs do not run meanwhile.
  void loginAsked();
  // The user cancelled a login of the load under way: when it fails for it, the cancelled-login
  // page shows under the address that asked for the login.
  void loginCancelled(const std::string& host) { cancelledLoginHost_ = host; }
  // The web process ended without being asked to for a load.
  void processEnded(WebKitWebProcessTerminationReason reason, bool stoppedByUser);

 private:
  void stopTimers();

  WebKitWebView* view_;
  std::string tileId_;
  EventLoop& loop_;
  const HostLog& log_;
  const WebViewTimeouts& timeouts_;
  EventSender sendEvent_;
  std::function<void()> requestTimedOut_;
  std::unique_ptr<Timer> navigationTimeout_;
  std::unique_ptr<Timer> requestTimeout_;
  bool failed_ = false;
  bool started_ = false;
  // The page's response is being saved as a download instead of shown.
  bool responseBecameDownload_ = false;
  bool stoppedByRequestTimeout_ = false;
  unsigned int tlsErrors_ = 0;
  // The user cancelled a login of the load under way: the host whose page shows when it fails.
  std::optional<std::string> cancelledLoginHost_;
};

}  // namespace quill
