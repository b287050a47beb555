#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/channel/webview_events.h"
#include "base/utils/gobject_ptr.h"

namespace quill {

class BrowserWebViewManager;

// The downloads of every profile's network session. Each is held at its destination decision and
// reported to the app ("downloadEvent", state "started"), which answers with the file to write
// ("decideDownload") or none; then its progress (a few reports a second at most), end, failure or
// cancellation are reported under the same id.
class DownloadHandler {
 public:
  // Progress is reported at most this often per download.
  static constexpr std::int64_t kProgressIntervalUs = 250'000;

  explicit DownloadHandler(BrowserWebViewManager& manager);
  ~DownloadHandler();
  DownloadHandler(const DownloadHandler&) = delete;
  DownloadHandler& operator=(const DownloadHandler&) = delete;

  // Handles the downloads of this session from now on.
  void watch(WebKitNetworkSession* session);
  // Writes the download to `destination` (a file the app created for it), or cancels it.
  void decide(const std::string& id, const std::string& destination);
  void cancel(const std::string& id);
  // Starts the URL's download again in the profile's session, under the same id.
  void retry(const std::string& id, const std::string& url, ProfileId profileId);

  struct Download;

 private:
  struct WatchedSession;
  friend struct DownloadCallbacks;

  void started(WebKitDownload* download);
  // Sent under the download's id.
  void send(const Download& record, DownloadEvent event);
  std::string nextId();
  Download* find(const std::string& id) const;
  void forget(const std::string& id);

  BrowserWebViewManager& manager_;
  std::map<std::string, std::unique_ptr<Download>> downloads_;
  // Set while a retry starts its download: the new download keeps the old id.
  std::optional<std::string> retryId_;
  std::uint64_t counter_ = 0;
  // Weak: a session replaced by a new one may go.
  std::vector<std::unique_ptr<WatchedSession>> watched_;
};

}  // namespace quill
