#include "test_http_server.h"

#include <gio/gio.h>

#include <stdexcept>

namespace quill::testing {

TestHttpServer::TestHttpServer(int port) : TestHttpServer(port, nullptr) {}

TestHttpServer::TestHttpServer(GTlsCertificate* certificate) : TestHttpServer(0, certificate) {}

TestHttpServer::TestHttpServer(int port, GTlsCertificate* certificate)
    : https_(certificate != nullptr) {
  server_ = soup_server_new("server-header", "quill-test", "tls-certificate", certificate, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
  GError* error = nullptr;
  const bool listening = soup_server_listen(
      server_, address, https_ ? SOUP_SERVER_LISTEN_HTTPS : static_cast<SoupServerListenOptions>(0),
      &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!listening) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    g_object_unref(server_);
    throw std::runtime_error("test server cannot listen: " + message);
  }
  GSList* uris = soup_server_get_uris(server_);
  port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  soup_server_add_handler(server_, nullptr, &TestHttpServer::dispatch, this, nullptr);
}

TestHttpServer::~TestHttpServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

void TestHttpServer::handle(const std::string& path, Handler handler) {
  handlers_[path] = std::move(handler);
}

std::string TestHttpServer::url(const std::string& path) const {
  return (https_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

int TestHttpServer::requestCount(const std::string& path) const {
  auto it = requestCounts_.find(path);
  return it == requestCounts_.end() ? 0 : it->second;
}

void TestHttpServer::respond(SoupServerMessage* message, int status, const std::string& body,
                             const char* contentType) {
  soup_server_message_set_status(message, status, nullptr);
  // SOUP_MEMORY_COPY gives the message its own bytes, so body may be a temporary.
  soup_server_message_set_response(message, contentType, SOUP_MEMORY_COPY, body.data(),
                                   body.size());
}

void TestHttpServer::dispatch(SoupServer*, SoupServerMessage* message, const char* path,
                              GHashTable*, gpointer self) {
  auto* server = static_cast<TestHttpServer*>(self);
  // Counted before the lookup, so requests answered with 404 count too.
  ++server->requestCounts_[path];
  auto it = server->handlers_.find(path);
  if (it == server->handlers_.end()) {
    respond(message, 404, "<html><body>not found</body></html>");
    return;
  }
  it->second(message);
}

}  // namespace quill::testing
