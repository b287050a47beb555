/*
 * Turns the errors and TLS flags of failed loads into a domain, code and message for the app, and
 * tells which ports are refused. mapLoadError goes through the error domains one after another; a
 * GIO or WebKit network code with no match falls through to the last return, which keeps its own
 * domain and code. No state is kept between calls.
 */
#include "host/navigation_error.h"

#include <gio/gio.h>
#include <glib/gi18n.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <array>

#include "base/channel/navigation_error_codes.h"

namespace quill {
namespace {

// A null message becomes empty text, since a std::string cannot be built from null.
NavigationErrorInfo urlError(std::int64_t code, const GError* error) {
  return {kUrlErrorDomain, code, error && error->message ? error->message : ""};
}

}  // namespace

NavigationErrorInfo mapLoadError(const GError* error, bool offline, bool stoppedByRequestTimeout) {
  // N_ only marks the text for translation; the message itself leaves here untranslated.
  if (!error) return {kUrlErrorDomain, url_error::kUnknown, N_("Unknown error")};
  if (error->domain == G_RESOLVER_ERROR) {
    if (error->code == G_RESOLVER_ERROR_NOT_FOUND)
      return urlError(offline ? url_error::kNotConnectedToInternet : url_error::kCannotFindHost,
                      error);
    return urlError(url_error::kDnsLookupFailed, error);
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED:
        // A resolver that never answered.
        return urlError(url_error::kDnsLookupFailed, error);
      case G_IO_ERROR_CONNECTION_REFUSED:
        return urlError(url_error::kCannotConnectToHost, error);
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
        return urlError(
            offline ? url_error::kNotConnectedToInternet : url_error::kCannotConnectToHost, error);
      case G_IO_ERROR_PARTIAL_INPUT:
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_NOT_CONNECTED:
        return urlError(url_error::kConnectionLost, error);
      case G_IO_ERROR_TIMED_OUT:
        return urlError(url_error::kTimedOut, error);
      case G_IO_ERROR_NOT_FOUND:
        return urlError(url_error::kFileDoesNotExist, error);
      // Leaves only the switch: no later domain test matches, so the last return names the GIO
      // domain.
      default:
        break;
    }
  }
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    if (error->code == WEBKIT_NETWORK_ERROR_CANCELLED) {
      // WebKit gives the same code whoever stopped the load, so only the caller's flag tells a
      // time-out from a user's stop.
      if (stoppedByRequestTimeout)
        return {kUrlErrorDomain, url_error::kTimedOut, N_("The request timed out.")};
      return urlError(url_error::kCancelled, error);
    }
    if (error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL)
      return urlError(url_error::kUnsupportedUrl, error);
    if (error->code == WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST)
      return urlError(url_error::kFileDoesNotExist, error);
  }
  if (error->domain == WEBKIT_POLICY_ERROR) {
    if (error->code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)
      return urlError(url_error::kUnsupportedUrl, error);
    // Other policy errors keep their number but go under the app's WebKit domain, not the GLib
    // quark's name.
    return {kWebKitErrorDomain, error->code, error->message ? error->message : ""};
  }
  if (error->domain == G_TLS_ERROR) {
    if (error->code == G_TLS_ERROR_CERTIFICATE_REQUIRED)
      return urlError(url_error::kClientCertificateRequired, error);
    if (error->code == G_TLS_ERROR_BAD_CERTIFICATE)
      return urlError(url_error::kCertificateUntrusted, error);
    return urlError(url_error::kSecureConnectionFailed, error);
  }
  return {g_quark_to_string(error->domain), error->code, error->message ? error->message : ""};
}

NavigationErrorInfo mapTlsErrors(unsigned int tlsFlags, const std::string& message) {
  // Later tests overwrite earlier ones, so an unknown issuer or a wrong host outranks the dates:
  // expired plus unknown CA gives kCertificateUntrusted, expired alone kCertificateExpired. Flags
  // not tested here, such as revoked, keep this starting value.
  std::int64_t code = url_error::kCertificateUntrusted;
  if (tlsFlags & G_TLS_CERTIFICATE_EXPIRED) code = url_error::kCertificateExpired;
  if (tlsFlags & G_TLS_CERTIFICATE_NOT_ACTIVATED) code = url_error::kCertificateNotYetValid;
  if (tlsFlags & (G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_BAD_IDENTITY))
    code = url_error::kCertificateUntrusted;
  return {kUrlErrorDomain, code, message};
}

bool isRestrictedPort(int port) {
  // The size must match the list: an entry too many does not compile, and one too few leaves a 0
  // at the end, which would make port 0 restricted.
  static constexpr std::array<int, 80> kPorts = {
      1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,   37,
      42,   43,   53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,  110,
      111,  113,  115,  117,  119,  123,  135,  137,  139,  143,  161,  179,  389,  427,
      465,  512,  513,  514,  515,  526,  530,  531,  532,  540,  548,  554,  556,  563,
      587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049, 3659, 4045, 5060,
      5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6697, 10080};
  return std::find(kPorts.begin(), kPorts.end(), port) != kPorts.end();
}

}  // namespace quill
