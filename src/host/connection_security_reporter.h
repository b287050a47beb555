#pragma once

#include <webkit/webkit.h>

#include <optional>
#include <string>

#include "base/channel/webview_events.h"
#include "base/utils/gobject_ptr.h"
#include "host/event_sender.h"

namespace quill {

// The facts the user may read of a certificate.
CertificateFacts certificateFactsOf(GTlsCertificate* certificate, GTlsCertificateFlags problems);

// Tells the app how each page a tile commits came (plain http, https with a trusted certificate
// or with a problem) and which certificate a load was refused for. Keeps that certificate until
// the next load starts, so that the user's acceptance applies to that certificate and that host
// only.
class ConnectionSecurityReporter {
 public:
  ConnectionSecurityReporter(WebKitWebView* view, std::string tileId, EventSender send);

  void loadStarted() { refusal_.reset(); }
  void tlsFailed(const char* failingUri, GTlsCertificate* certificate, GTlsCertificateFlags flags);
  void committed();

  struct RefusedCertificate {
    std::string url;
    std::string host;
    GObjectPtr<GTlsCertificate> certificate;
  };
  // The certificate the last load was refused for; none once another load started.
  const RefusedCertificate* refusedCertificate() const { return refusal_ ? &*refusal_ : nullptr; }

 private:
  ConnectionSecurityReport reportFor(const std::string& url) const;

  WebKitWebView* view_;
  std::string tileId_;
  EventSender sendEvent_;
  std::optional<RefusedCertificate> refusal_;
};

}  // namespace quill
