#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/utils/gobject_ptr.h"
#include "host/connection_security_reporter.h"
#include "host/favicon_reporter.h"
#include "host/hung_page_monitor.h"
#include "host/load_retry.h"
#include "host/lost_certificate_verdict.h"
#include "host/navigation_reporter.h"
#include "host/page_activity_reporter.h"
#include "host/page_dialog_hold.h"
#include "host/page_drop_guard.h"
#include "host/page_opening_gate.h"
#include "host/page_text_reporter.h"
#include "host/reader_view.h"
#include "host/save_as_menu.h"
#include "host/script_message_gate.h"
#include "host/signal_connection.h"

namespace quill {

class BrowserWebViewManager;
struct DownloadOrigin;

// Whether a reload may answer from the cache.
enum class ReloadCache { use, bypass };

// One tile's web view: owns the WebKitWebView, its content manager, event controllers, timers
// and every signal connection, and the parts that watch it. Disposal is the destructor: the
// page's process is asked to close (ended at once when it does not answer), and nothing that
// still holds the view reaches this.
class TileWebView {
 public:
  TileWebView(BrowserWebViewManager& manager, EventLoop& loop, const WebViewTimeouts& timeouts,
              std::string tileId, ProfileId profileId, WebKitNetworkSession* session,
              WebKitWebContext* context, WebKitHardwareAccelerationPolicy acceleration);
  ~TileWebView();
  TileWebView(const TileWebView&) = delete;
  TileWebView& operator=(const TileWebView&) = delete;

  const std::string& tileId() const { return tileId_; }
  ProfileId profileId() const { return profileId_; }
  WebKitWebView* view() const { return view_.get(); }
  // The view's address ("" when it has none).
  std::string uri() const;
  NavigationReporter& navigation() { return *navigation_; }
  const ConnectionSecurityReporter& connectionSecurity() const { return *connectionSecurity_; }

  // A load the app asked for; a hung page is ended first.
  void load(const std::string& url);
  // The app's navigation to `url`: "start", then the load.
  void navigate(const std::string& url);
  void goBack();
  void goForward();
  void reload(ReloadCache cache);
  void stopLoading();
  // Ends the page's process: its error page follows, and Reload starts a new process.
  void stopPage() { hungPage_->stopPage(); }
  // Gives the view the back/forward list and scroll position of a saved state whose current
  // page is `url`; false when the state cannot be used.
  bool restore(const std::string& sessionState, const std::string& url);
  void loginCancelled(const std::string& host) { navigation_->loginCancelled(host); }
  DownloadOrigin takeDownloadOrigin(const std::string& url);
  // The user went to the tile: a dialog its page raised meanwhile shows now.
  void activated() { dialogs_->tileActivated(); }
  // A dialog its page raised waits for the user.
  bool dialogWaiting() const { return dialogs_ && dialogs_->waiting(); }
  void setMuted(bool muted) { activity_->setMuted(muted); }
  ReaderView& reader() { return *reader_; }

 private:
  // WebKit and GTK signal handlers; the user data is the TileWebView.
  struct Callbacks;

  void createView(WebKitNetworkSession* session, WebKitWebContext* context,
                  WebKitHardwareAccelerationPolicy acceleration);
  void connectView();
  void addControllers();
  template <typename Controller>
  Controller* addController(Controller* controller);
  void startRequestTimer(const std::string& url);
  // The engine's load of `url`, now or once the filter lists kept from before are in force.
  void whenFiltersInForce(const std::string& url, std::function<void()> load);
  // Loads the address again, as the navigation that failed (the user's or the page's).
  void retryLoad(const std::string& url);
  // The engine failed the load of `url` without judging the certificate it refused: the failure
  // is reported once the certificate is known.
  void findLostCertificateVerdict(const std::string& url, const GError* error);
  // Input that may have scrolled the page: "pageScrolled" follows, once for a burst.
  void scrollInput();
  void sendEvent(const char* method, Value arguments);

  BrowserWebViewManager& manager_;
  EventLoop& loop_;
  std::string tileId_;
  ProfileId profileId_;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  // The view's click gesture, key and scroll controllers; the view holds them too.
  std::vector<GObjectPtr<GtkEventController>> controllers_;
  std::optional<ScriptMessageGate> scriptMessages_;
  std::optional<NavigationReporter> navigation_;
  std::optional<PageOpeningGate> openings_;
  std::optional<SaveAsMenu> saveAs_;
  std::optional<PageDropGuard> drops_;
  std::optional<HungPageMonitor> hungPage_;
  std::optional<PageTextReporter> pageTexts_;
  std::optional<FaviconReporter> favicon_;
  std::optional<PageActivityReporter> activity_;
  std::optional<ReaderView> reader_;
  std::optional<PageDialogHold> dialogs_;
  std::optional<ConnectionSecurityReporter> connectionSecurity_;
  LoadRetry loadRetry_;
  LostCertificateVerdict lostVerdict_;
  std::unique_ptr<Timer> retryStart_;
  // The address of a load waiting for the filter lists.
  std::string waitingUrl_;
  std::unique_ptr<Timer> scrollReport_;
  std::vector<SignalConnection> connections_;
};

}  // namespace quill
