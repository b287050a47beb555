#pragma once

#include <glib.h>

#include <cstdint>
#include <string>

namespace quill {

// A navigation failure as the app expects it: the platform URL-loading domain and codes.
struct NavigationErrorInfo {
  std::string domain;
  std::int64_t code = 0;
  std::string message;
};

// Maps a WebKitGTK load error onto "NSURLErrorDomain" codes where one fits; others keep their
// own GLib domain and code. `offline` turns host-not-found into "not connected".
NavigationErrorInfo mapLoadError(const GError* error, bool offline, bool stoppedByRequestTimeout);
// TLS failures reported through load-failed-with-tls-errors.
NavigationErrorInfo mapTlsErrors(unsigned int tlsFlags, const std::string& message);

// Ports browsers refuse to connect to; WebKitGTK silently shows a blank page for them.
bool isRestrictedPort(int port);

}  // namespace quill
