#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <string>

#include "base/async/task.h"
#include "base/utils/gobject_ptr.h"

namespace quill {

// Where a filter list published on the web is downloaded from.
class FilterListFetcher {
 public:
  virtual ~FilterListFetcher() = default;
  // The body of a status-200 reply; throws std::runtime_error with the reason otherwise.
  virtual Task<std::string> fetch(std::string url) = 0;
};

// Over libsoup, https only. A list larger than kMaxListBytes is refused, so that an endless
// reply cannot hold memory.
class HttpsFilterListFetcher final : public FilterListFetcher {
 public:
  static constexpr std::size_t kMaxListBytes = 32 * 1024 * 1024;
  static constexpr unsigned kTimeoutSeconds = 120;

  Task<std::string> fetch(std::string url) override;
  // For tests against a server of their own: its certificate is trusted as a CA's would be.
  void trustCertificate(GTlsCertificate* certificate) {
    trusted_.reset(certificate ? G_TLS_CERTIFICATE(g_object_ref(certificate)) : nullptr);
  }

 private:
  GObjectPtr<GTlsCertificate> trusted_;
};

}  // namespace quill
