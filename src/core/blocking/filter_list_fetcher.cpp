/*
 * Downloads a filter list over https without blocking the loop. fetch checks the address, starts
 * the request and awaits a Completion; from there onSent checks the status, and readMore and
 * onRead take turns until the body ends. One heap-allocated Download travels through these
 * callbacks as their user data, and whichever callback holds it either passes it on or settles the
 * result and frees it.
 */
#include "core/blocking/filter_list_fetcher.h"

#include <libsoup/soup.h>

#include <memory>
#include <stdexcept>

#include "base/async/completion.h"

namespace quill {
namespace {

// Keeps everything a transfer needs alive while the callbacks run, so it does not depend on the
// fetcher that started it.
struct Download {
  GObjectPtr<SoupSession> session;
  GObjectPtr<SoupMessage> message;
  GObjectPtr<GInputStream> stream;
  GObjectPtr<GTlsCertificate> trusted;
  std::string body;
  Completion<std::string> result;

  void fail(const std::string& reason) {
    result.fail(std::make_exception_ptr(std::runtime_error(reason)));
  }
};

void readMore(std::unique_ptr<Download> download);

void onRead(GObject* source, GAsyncResult* asyncResult, gpointer data) {
  std::unique_ptr<Download> download(static_cast<Download*>(data));
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), asyncResult, &error);
  GErrorPtr failure(error);
  if (!bytes) return download->fail(failure ? failure->message : "reading failed");
  gsize size = 0;
  const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  download->body.append(chunk, size);
  g_bytes_unref(bytes);
  // Checked after each chunk, so the body can pass the limit by at most one read of 64 KiB.
  if (download->body.size() > HttpsFilterListFetcher::kMaxListBytes)
    return download->fail("the list is larger than 32 MiB");
  // A read of zero bytes is the end of the stream, not an error.
  if (size == 0) return download->result.resolve(std::move(download->body));
  readMore(std::move(download));
}

void readMore(std::unique_ptr<Download> download) {
  // Fetched before the call, because the order of arguments is unspecified and release() could
  // empty the pointer first.
  GInputStream* stream = download->stream.get();
  g_input_stream_read_bytes_async(stream, 64 * 1024, G_PRIORITY_LOW, nullptr, onRead,
                                  download.release());
}

void onSent(GObject* source, GAsyncResult* asyncResult, gpointer data) {
  std::unique_ptr<Download> download(static_cast<Download*>(data));
  GError* error = nullptr;
  download->stream.reset(soup_session_send_finish(SOUP_SESSION(source), asyncResult, &error));
  GErrorPtr failure(error);
  if (!download->stream) return download->fail(failure ? failure->message : "sending failed");
  const guint status = soup_message_get_status(download->message.get());
  // The status is known before the body is read, so an error page is never taken for a list.
  if (status != SOUP_STATUS_OK) return download->fail("HTTP status " + std::to_string(status));
  readMore(std::move(download));
}

gboolean acceptTrusted(SoupMessage*, GTlsCertificate* certificate, GTlsCertificateFlags,
                       gpointer trusted) {
  // Nothing but the very certificate given passes; one signed by it does not.
  return g_tls_certificate_is_same(certificate, G_TLS_CERTIFICATE(trusted));
}

}  // namespace

Task<std::string> HttpsFilterListFetcher::fetch(std::string url) {
  GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
  if (!uri || g_strcmp0(g_uri_get_scheme(uri), "https") != 0) {
    if (uri) g_uri_unref(uri);
    throw std::runtime_error("not an https address");
  }
  auto download = std::make_unique<Download>();
  download->session.reset(soup_session_new_with_options("timeout", kTimeoutSeconds, nullptr));
  download->message.reset(soup_message_new_from_uri("GET", uri));
  g_uri_unref(uri);
  if (trusted_) {
    // The signal handler gets a bare pointer, so the download holds its own reference in case the
    // fetcher's certificate is replaced meanwhile.
    download->trusted.reset(G_TLS_CERTIFICATE(g_object_ref(trusted_.get())));
    g_signal_connect(download->message.get(), "accept-certificate", G_CALLBACK(acceptTrusted),
                     download->trusted.get());
  }
  // Copied out first: once the request is sent the callbacks own the Download and may have freed
  // it when the result arrives.
  Completion<std::string> result = download->result;
  SoupSession* session = download->session.get();
  SoupMessage* message = download->message.get();
  soup_session_send_async(session, message, G_PRIORITY_LOW, nullptr, onSent, download.release());
  co_return co_await result;
}

}  // namespace quill
