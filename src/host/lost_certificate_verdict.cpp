/*
 * Recognises a cancelled https load that may hide a refused certificate, and asks the server for
 * that certificate through a probe. isLost only judges the failure; find does the asking,
 * reporting at once when the address names no host and otherwise when the probe answers.
 */
#include "host/lost_certificate_verdict.h"

#include <utility>

#include "base/utils/url_utils.h"

namespace quill {
namespace {

constexpr int kHttpsPort = 443;

// "[::1]" becomes "::1", while "[]" is too short and stays as it is.
std::string bareHost(const std::string& host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    return host.substr(1, host.size() - 2);
  return host;
}

}  // namespace

bool LostCertificateVerdict::isLost(const GError* error, const std::string& url,
                                    bool withinNavigationTime) {
  if (!withinNavigationTime || !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return false;
  const std::optional<ParsedUri> parsed = parseUri(url);
  return parsed && parsed->scheme == "https" && !parsed->host.empty();
}

void LostCertificateVerdict::find(const std::string& url, Report report) {
  url_ = url;
  const std::optional<ParsedUri> parsed = parseUri(url);
  if (!parsed || parsed->host.empty()) {
    report(nullptr, {}, "the address names no server");
    return;
  }
  // The finished probe goes at the end of its answer; the report may start another look.
  probe_ = std::make_unique<CertificateProbe>(
      bareHost(parsed->host), parsed->port > 0 ? parsed->port : kHttpsPort,
      [this, report = std::move(report)](std::optional<CertificateProbe::Verdict> verdict,
                                         const std::string& failure) {
        // Left in probe_, the probe would be destroyed by a find called from the report, while its
        // own callback still runs.
        const std::unique_ptr<CertificateProbe> done = std::move(probe_);
        if (!verdict)
          report(nullptr, {}, failure);
        else if (!verdict->problems)
          report(nullptr, {}, "its certificate has no problem");
        else
          report(verdict->certificate.get(), verdict->problems, "");
      });
}

}  // namespace quill
