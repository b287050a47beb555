#pragma once

#include <glib/gi18n.h>
#include <cstdint>

namespace quill {

// The "domain" and "code" of the channel's "navigationError" event. The host writes them and
// the app decides on them (the search fallback), so they belong to the channel contract. The
// values are the platform's URL-loading codes the app was written against.
inline constexpr char kUrlErrorDomain[] = "NSURLErrorDomain";
inline constexpr char kWebKitErrorDomain[] = "WebKitErrorDomain";
// The code is WebKitGTK's termination reason.
inline constexpr char kWebProcessTerminatedDomain[] = "WebProcessTerminated";

// The message of the notice a slow navigation gets after its time-out (code kTimedOut): the
// load goes on, unlike every other error, which ends it.
inline constexpr char kNavigationTimedOutMessage[] = N_("Navigation timed out");

// Codes in kUrlErrorDomain.
namespace url_error {
inline constexpr std::int64_t kUnknown = -1;
inline constexpr std::int64_t kCancelled = -999;
inline constexpr std::int64_t kTimedOut = -1001;
inline constexpr std::int64_t kUnsupportedUrl = -1002;
inline constexpr std::int64_t kCannotFindHost = -1003;
inline constexpr std::int64_t kCannotConnectToHost = -1004;
inline constexpr std::int64_t kConnectionLost = -1005;
inline constexpr std::int64_t kDnsLookupFailed = -1006;
inline constexpr std::int64_t kNotConnectedToInternet = -1009;
inline constexpr std::int64_t kFileDoesNotExist = -1100;
inline constexpr std::int64_t kSecureConnectionFailed = -1200;
inline constexpr std::int64_t kCertificateExpired = -1201;
inline constexpr std::int64_t kCertificateUntrusted = -1202;
inline constexpr std::int64_t kCertificateNotYetValid = -1204;
inline constexpr std::int64_t kClientCertificateRequired = -1206;
}  // namespace url_error

// Codes in kWebKitErrorDomain.
namespace webkit_error {
inline constexpr std::int64_t kCannotUseRestrictedPort = 103;
}  // namespace webkit_error

}  // namespace quill
