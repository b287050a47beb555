#include "host/navigation_error.h"

#include <gio/gio.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <array>

namespace quill {
namespace {

constexpr const char* kUrlDomain = "NSURLErrorDomain";

NavigationErrorInfo urlError(std::int64_t code, const GError* error) {
  return {kUrlDomain, code, error && error->message ? error->message : ""};
}

}  // namespace

NavigationErrorInfo mapLoadError(const GError* error, bool offline, bool stoppedByRequestTimeout) {
  if (!error) return {kUrlDomain, -1, "Unknown error"};
  if (error->domain == G_RESOLVER_ERROR) {
    if (error->code == G_RESOLVER_ERROR_NOT_FOUND) return urlError(offline ? -1009 : -1003, error);
    return urlError(-1006, error);
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED: return urlError(-1006, error);  // a resolver that never answered
      case G_IO_ERROR_CONNECTION_REFUSED: return urlError(-1004, error);
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE: return urlError(offline ? -1009 : -1004, error);
      case G_IO_ERROR_PARTIAL_INPUT:
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_NOT_CONNECTED: return urlError(-1005, error);
      case G_IO_ERROR_TIMED_OUT: return urlError(-1001, error);
      case G_IO_ERROR_NOT_FOUND: return urlError(-1100, error);
      default: break;
    }
  }
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    if (error->code == WEBKIT_NETWORK_ERROR_CANCELLED) {
      if (stoppedByRequestTimeout) return {kUrlDomain, -1001, "The request timed out."};
      return urlError(-999, error);
    }
    if (error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) return urlError(-1002, error);
    if (error->code == WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST) return urlError(-1100, error);
  }
  if (error->domain == WEBKIT_POLICY_ERROR) {
    if (error->code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) return urlError(-1002, error);
    return {"WebKitErrorDomain", error->code, error->message ? error->message : ""};
  }
  if (error->domain == G_TLS_ERROR) {
    if (error->code == G_TLS_ERROR_CERTIFICATE_REQUIRED) return urlError(-1206, error);
    if (error->code == G_TLS_ERROR_BAD_CERTIFICATE) return urlError(-1202, error);
    return urlError(-1200, error);
  }
  return {g_quark_to_string(error->domain), error->code, error->message ? error->message : ""};
}

NavigationErrorInfo mapTlsErrors(unsigned int tlsFlags, const std::string& message) {
  std::int64_t code = -1202;
  if (tlsFlags & G_TLS_CERTIFICATE_EXPIRED) code = -1201;
  if (tlsFlags & G_TLS_CERTIFICATE_NOT_ACTIVATED) code = -1204;
  if (tlsFlags & (G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_BAD_IDENTITY)) code = -1202;
  return {kUrlDomain, code, message};
}

bool isRestrictedPort(int port) {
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
