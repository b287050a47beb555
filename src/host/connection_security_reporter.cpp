/*
 * Works out how securely a tile's page came and sends the app a ConnectionSecurityReport event
 * about it. A load refused over its certificate enters through tlsFailed, a page that arrived
 * through committed, which judges by the view's own address and TLS data. The refused certificate
 * is kept between calls in refusal_; a load start, a commit or a new failure clears it.
 */
#include "host/connection_security_reporter.h"

#include <utility>

#include "base/utils/text.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

struct GFreeDeleter {
  void operator()(gpointer text) const { g_free(text); }
};

// Takes over a string GLib allocated and frees it on return; null becomes an empty string.
std::string ownedText(gchar* text) {
  const std::unique_ptr<gchar, GFreeDeleter> owned(text);
  return owned ? owned.get() : "";
}

// Consumes the caller's reference to the time, so the caller must not use it afterwards.
std::string isoTimeOf(GDateTime* time) {
  if (!time) return "";
  const std::string text = ownedText(g_date_time_format_iso8601(time));
  g_date_time_unref(time);
  return text;
}

// The flags are a bit set, so several names can come out, in table order: expired together with an
// unknown issuer gives unknownIssuer, expired. No bits give an empty list.
std::vector<std::string> problemNames(GTlsCertificateFlags flags) {
  static constexpr std::pair<GTlsCertificateFlags, const char*> kNames[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "unknownIssuer"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "badIdentity"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "notActivated"},
      {G_TLS_CERTIFICATE_EXPIRED, "expired"},
      {G_TLS_CERTIFICATE_REVOKED, "revoked"},
      {G_TLS_CERTIFICATE_INSECURE, "insecure"},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "generic"},
  };
  std::vector<std::string> names;
  for (const auto& [flag, name] : kNames) {
    if (flags & flag) names.emplace_back(name);
  }
  return names;
}

std::string uriOf(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

}  // namespace

CertificateFacts certificateFactsOf(GTlsCertificate* certificate, GTlsCertificateFlags problems) {
  // The server writes these names: the popover shows a readable line, not a megabyte.
  constexpr std::size_t kMaxNameBytes = 1024;
  return {truncatedUtf8(ownedText(g_tls_certificate_get_subject_name(certificate)), kMaxNameBytes),
          truncatedUtf8(ownedText(g_tls_certificate_get_issuer_name(certificate)), kMaxNameBytes),
          isoTimeOf(g_tls_certificate_get_not_valid_before(certificate)),
          isoTimeOf(g_tls_certificate_get_not_valid_after(certificate)), problemNames(problems)};
}

ConnectionSecurityReporter::ConnectionSecurityReporter(WebKitWebView* view, std::string tileId,
                                                       EventSender send)
    : view_(view), tileId_(std::move(tileId)), sendEvent_(std::move(send)) {}

void ConnectionSecurityReporter::tlsFailed(const char* failingUri, GTlsCertificate* certificate,
                                           GTlsCertificateFlags flags) {
  const std::string url = failingUri ? failingUri : "";
  const std::optional<ParsedUri> parsed = parseUri(url);
  // Cleared before anything else is decided, so that a failure without a certificate or a host
  // leaves no earlier one to accept.
  refusal_.reset();
  ConnectionSecurityReport report{tileId_, url, ConnectionSecurity::certificateProblem,
                                  std::nullopt};
  if (certificate) {
    report.certificate = certificateFactsOf(certificate, flags);
    if (parsed && !parsed->host.empty()) {
      // The certificate belongs to the caller; the added reference keeps it valid after this call
      // returns.
      refusal_ = RefusedCertificate{
          url, parsed->host,
          GObjectPtr<GTlsCertificate>(G_TLS_CERTIFICATE(g_object_ref(certificate)))};
    }
  }
  sendEvent_(ConnectionSecurityReport::kEvent, report.encode());
}

void ConnectionSecurityReporter::committed() {
  refusal_.reset();
  sendEvent_(ConnectionSecurityReport::kEvent, reportFor(uriOf(view_)).encode());
}

ConnectionSecurityReport ConnectionSecurityReporter::reportFor(const std::string& url) const {
  // Starts as local, which is also the answer for addresses that do not parse and for schemes
  // other than http and https.
  ConnectionSecurityReport report{tileId_, url, ConnectionSecurity::local, std::nullopt};
  const std::optional<ParsedUri> parsed = parseUri(url);
  const std::string scheme = parsed ? parsed->scheme : "";
  if (scheme == "http") {
    report.security = ConnectionSecurity::notSecure;
    return report;
  }
  if (scheme != "https") return report;
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags problems{};
  if (!webkit_web_view_get_tls_info(view_, &certificate, &problems) || !certificate) {
    // An https page the engine tells nothing of its connection is not called secure.
    report.security = ConnectionSecurity::certificateProblem;
    return report;
  }
  // One problem bit is enough to lose the secure verdict; the certificate's facts go along either
  // way.
  report.security = problems ? ConnectionSecurity::certificateProblem : ConnectionSecurity::secure;
  report.certificate = certificateFactsOf(certificate, problems);
  return report;
}

}  // namespace quill
