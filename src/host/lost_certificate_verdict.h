#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "host/certificate_probe.h"

namespace quill {

// While a navigation is decided the engine opens a connection ahead of the page's request; when
// it refuses the server's certificate there, it drops that connection, and when the page's own
// request comes in the short time before the connection is gone, the engine hands it the
// dropped connection: the load fails as "cancelled" without the certificate ever being named.
// A local server answers quickly enough for that to happen often. This recognises such a
// failure and learns the certificate from the server, so that the tile shows the certificate
// problem, with the acceptance it offers, instead of a failed load.
class LostCertificateVerdict {
 public:
  // The failure of a page's https load that neither the user nor a time-out stopped, within its
  // navigation time (later, the engine's own give-up on a silent server cancels the same way).
  static bool isLost(const GError* error, const std::string& url, bool withinNavigationTime);

  // What to report for the load: the certificate and its problems, or (`certificate` null) the
  // failure as it came, when the server showed no certificate with a problem (`why` says what
  // it showed).
  using Report = std::function<void(GTlsCertificate* certificate, GTlsCertificateFlags problems,
                                    const std::string& why)>;
  void find(const std::string& url, Report report);
  bool pending() const { return probe_ != nullptr; }
  // The address whose certificate is being learnt.
  const std::string& url() const { return url_; }
  // Another load started or the user stopped: the answer is for nobody.
  void forget() { probe_.reset(); }

 private:
  std::unique_ptr<CertificateProbe> probe_;
  std::string url_;
};

}  // namespace quill
