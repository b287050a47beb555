/*
 * Follows WebKit's downloads from start to end and turns their signals into events for the app. A
 * watched session's new download reaches started(), which keeps a record under an id and connects
 * the callbacks with that record as their user data. The destination callback reports the download
 * and leaves it waiting; decide() later resumes or cancels it. Progress goes out at intervals, and
 * the finished callback drops the record, after a failure as well. A retry takes the same path,
 * with retryId_ handing it the old id.
 */
#include "host/download_handler.h"

#include <glib.h>
#include <glib/gi18n.h>

#include <vector>

#include "base/async/guarded_callback.h"
#include "base/channel/value.h"
#include "host/browser_webview_manager.h"

namespace quill {

// One download's state, owned by downloads_ and passed to the signal handlers as a raw pointer.
// Those handlers therefore have to be disconnected before it is destroyed, as forget() and the
// handler's destructor do.
struct DownloadHandler::Download {
  DownloadHandler* handler = nullptr;
  std::string id;
  GObjectPtr<WebKitDownload> download;
  bool retried = false;
  // Set by a failure or cancellation, so that the finished signal after it drops the record
  // without reporting success.
  bool ended = false;
  // The app refused it: its cancellation is not news to the app.
  bool refused = false;
  std::int64_t lastProgressUs = 0;
};

namespace {

// Gives -1 when the size is unknown: with no response yet, a reported length of 0, or one that
// does not fit. A length of 2048 comes back as 2048.
std::int64_t totalBytesOf(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
  return length > 0 && length < static_cast<guint64>(INT64_MAX) ? static_cast<std::int64_t>(length)
                                                                : -1;
}

std::string mimeTypeOf(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  const char* type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
  return type ? type : "";
}

std::string urlOf(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

DownloadEvent eventAt(DownloadStage stage) {
  DownloadEvent event;
  event.stage = stage;
  return event;
}

std::int64_t receivedBytesOf(WebKitDownload* download) {
  return static_cast<std::int64_t>(
      std::min<guint64>(webkit_download_get_received_data_length(download), INT64_MAX));
}

}  // namespace

// WebKit's signal handlers; the user data is the handler or the download's record.
struct DownloadCallbacks {
  using Download = DownloadHandler::Download;

  static void started(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
    static_cast<DownloadHandler*>(data)->started(download);
  }

  // Held until the app has chosen the file (or refused): returning TRUE without a destination
  // keeps the download waiting.
  static gboolean decideDestination(WebKitDownload* download, gchar* suggestedName, gpointer data) {
    auto* record = static_cast<Download*>(data);
    DownloadHandler& handler = *record->handler;
    // A retry keeps its id, so only the address and size are reported with it; it takes no origin
    // from the manager.
    if (record->retried) {
      DownloadEvent event = eventAt(DownloadStage::started);
      event.url = urlOf(download);
      event.totalBytes = totalBytesOf(download);
      handler.send(*record, std::move(event));
      return TRUE;
    }
    const DownloadOrigin origin = handler.manager_.takeDownloadOrigin(
        webkit_download_get_web_view(download), urlOf(download));
    DownloadEvent event = eventAt(DownloadStage::started);
    event.tileId = origin.tileId;
    event.profileId = origin.profileId;
    event.url = urlOf(download);
    event.suggestedName = suggestedName ? suggestedName : "";
    event.mimeType = mimeTypeOf(download);
    event.totalBytes = totalBytesOf(download);
    event.userGesture = origin.userGesture;
    event.askWhereToSave = origin.askWhereToSave;
    event.pageUrl = origin.pageUrl;
    handler.manager_.log().write("Download %s started from tile '%s'", record->id.c_str(),
                                 origin.tileId.c_str());
    handler.send(*record, std::move(event));
    return TRUE;
  }

  static void receivedData(WebKitDownload* download, guint64, gpointer data) {
    auto* record = static_cast<Download*>(data);
    const std::int64_t now = g_get_monotonic_time();
    // A chunk too soon after the last report is skipped: after one at 1,000,000 microseconds, a
    // chunk at 1,249,999 sends nothing and one at 1,250,000 does. The count does not suffer, since
    // each event carries the total received so far.
    if (now - record->lastProgressUs < DownloadHandler::kProgressIntervalUs) return;
    record->lastProgressUs = now;
    DownloadEvent event = eventAt(DownloadStage::progress);
    event.receivedBytes = receivedBytesOf(download);
    event.totalBytes = totalBytesOf(download);
    record->handler->send(*record, std::move(event));
  }

  static void failed(WebKitDownload*, GError* error, gpointer data) {
    auto* record = static_cast<Download*>(data);
    record->ended = true;
    if (record->refused) return;
    const bool cancelled = error && error->domain == WEBKIT_DOWNLOAD_ERROR &&
                           error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER;
    DownloadEvent event = eventAt(cancelled ? DownloadStage::cancelled : DownloadStage::failed);
    if (!cancelled) event.message = error && error->message ? error->message : _("Failed");
    record->handler->send(*record, std::move(event));
  }

  // Also follows a failure, which has been reported already.
  static void finished(WebKitDownload* download, gpointer data) {
    auto* record = static_cast<Download*>(data);
    DownloadHandler& handler = *record->handler;
    // Copied, because forget() destroys the record and the id inside it.
    const std::string id = record->id;
    if (!record->ended) {
      DownloadEvent event = eventAt(DownloadStage::finished);
      event.receivedBytes = receivedBytesOf(download);
      handler.send(*record, std::move(event));
    }
    handler.forget(id);
  }
};

// Held by unique_ptr so that its address stays put when the vector grows: GLib writes null into
// `session` through the pointer registered in watch().
struct DownloadHandler::WatchedSession {
  WebKitNetworkSession* session = nullptr;  // cleared by GLib when the session goes
  gulong handlerId = 0;
};

DownloadHandler::DownloadHandler(BrowserWebViewManager& manager) : manager_(manager) {}

// WebKit's objects can outlive the handler, so their signals and weak pointers are detached here;
// otherwise they would call or write into freed memory.
DownloadHandler::~DownloadHandler() {
  for (auto& [id, record] : downloads_)
    g_signal_handlers_disconnect_by_data(record->download.get(), record.get());
  for (auto& watched : watched_) {
    if (!watched->session) continue;
    g_signal_handler_disconnect(watched->session, watched->handlerId);
    g_object_remove_weak_pointer(G_OBJECT(watched->session),
                                 reinterpret_cast<gpointer*>(&watched->session));
  }
}

void DownloadHandler::watch(WebKitNetworkSession* session) {
  auto watched = std::make_unique<WatchedSession>();
  watched->session = session;
  watched->handlerId = connectGuarded<"Taking a new download", &DownloadCallbacks::started>(
      session, "download-started", this);
  g_object_add_weak_pointer(G_OBJECT(session), reinterpret_cast<gpointer*>(&watched->session));
  watched_.push_back(std::move(watched));
}

std::string DownloadHandler::nextId() {
  // Unique across runs too: the app keeps ids of earlier runs in its list.
  return "download-" + std::to_string(g_get_real_time() / 1000) + "-" + std::to_string(++counter_);
}

DownloadHandler::Download* DownloadHandler::find(const std::string& id) const {
  auto it = downloads_.find(id);
  return it == downloads_.end() ? nullptr : it->second.get();
}

// Disconnects before erasing, since the callbacks hold the record's raw pointer. An unknown id
// does nothing.
void DownloadHandler::forget(const std::string& id) {
  auto it = downloads_.find(id);
  if (it == downloads_.end()) return;
  g_signal_handlers_disconnect_by_data(it->second->download.get(), it->second.get());
  downloads_.erase(it);
}

void DownloadHandler::started(WebKitDownload* download) {
  // A retried download can arrive twice, from retry() directly and from the session's signal; the
  // second arrival is recognised by its pointer and ignored.
  for (const auto& [id, record] : downloads_) {
    if (record->download.get() == download) return;
  }
  auto record = std::make_unique<Download>();
  record->handler = this;
  // Read before the id is taken, because taking it empties retryId_; the next new download then
  // gets an id of its own.
  record->retried = retryId_.has_value();
  record->id = retryId_ ? *std::exchange(retryId_, std::nullopt) : nextId();
  record->download.reset(WEBKIT_DOWNLOAD(g_object_ref(download)));
  // The app chooses the file, and never an existing one of the user's.
  webkit_download_set_allow_overwrite(download, TRUE);
  Download* raw = record.get();
  // A failed decision holds the download: WebKit's default would save it without asking.
  connectGuarded<"Asking where a download goes", &DownloadCallbacks::decideDestination, TRUE>(
      download, "decide-destination", raw);
  connectGuarded<"Reporting a download's progress", &DownloadCallbacks::receivedData>(
      download, "received-data", raw);
  connectGuarded<"Reporting a failed download", &DownloadCallbacks::failed>(download, "failed",
                                                                            raw);
  connectGuarded<"Reporting a finished download", &DownloadCallbacks::finished>(download,
                                                                                "finished", raw);
  // A retry may find the earlier attempt's record still under its id. That one is dropped first,
  // so it can no longer report under the shared id.
  if (auto old = downloads_.find(record->id); old != downloads_.end()) forget(old->first);
  downloads_[record->id] = std::move(record);
  // Nobody to decide where it goes: nothing is saved.
  if (!manager_.hasChannel()) webkit_download_cancel(download);
}

void DownloadHandler::send(const Download& record, DownloadEvent event) {
  event.downloadId = record.id;
  manager_.emitDownloadEvent(event);
}

void DownloadHandler::decide(const std::string& id, const std::string& destination) {
  Download* record = find(id);
  if (!record) return;
  if (destination.empty()) {
    // Set before the cancellation, so that the failure signal it causes finds the flag and stays
    // silent.
    record->refused = true;
    webkit_download_cancel(record->download.get());
    return;
  }
  webkit_download_set_destination(record->download.get(), destination.c_str());
}

void DownloadHandler::cancel(const std::string& id) {
  if (Download* record = find(id)) webkit_download_cancel(record->download.get());
}

void DownloadHandler::retry(const std::string& id, const std::string& url, ProfileId profileId) {
  WebKitNetworkSession* session = manager_.sessions().sessionFor(profileId);
  // Set before the download is asked for, so that started() finds it whether the session's signal
  // or the direct call below comes first.
  retryId_ = id;
  GObjectPtr<WebKitDownload> download(webkit_network_session_download_uri(session, url.c_str()));
  // When WebKit reports the new download later, it still gets the id.
  if (retryId_ && download) {
    started(download.get());
  }
  // Cleared in any case: when no download was made, a later unrelated one must not inherit the id.
  retryId_.reset();
}

}  // namespace quill
