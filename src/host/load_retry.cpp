#include "host/load_retry.h"

#include <cstring>

namespace quill {
namespace {

// The domain and code the engine's internal error arrives with; no header names them.
constexpr const char* kEngineErrorDomain = "WebKitErrorDomain";
constexpr int kEngineInternalErrorCode = 300;

}  // namespace

bool isEngineInternalError(const GError* error) {
  return error && error->code == kEngineInternalErrorCode &&
         std::strcmp(g_quark_to_string(error->domain), kEngineErrorDomain) == 0;
}

bool LoadRetry::retryAfter(const GError* error, const std::string& url) {
  const bool retriable =
      navigation_ != Navigation::formSubmission && navigation_ != Navigation::backForward;
  const bool again = isEngineInternalError(error) && retriable && !url.empty() && url != retried_;
  retried_ = again ? url : std::string();
  return again;
}

}  // namespace quill
