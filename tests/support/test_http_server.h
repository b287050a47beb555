#pragma once

#include <libsoup/soup.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quill::testing {

// An HTTP server of the test's own on 127.0.0.1 (a free port), served from the default main
// context. Paths are scripted by the test.
class TestHttpServer {
 public:
  using Handler = std::function<void(SoupServerMessage* message)>;

  TestHttpServer() : TestHttpServer(0) {}
  // On the given port (0: a free one); throws when it cannot listen there.
  explicit TestHttpServer(int port);
  // An https server on a free port, showing the certificate.
  explicit TestHttpServer(GTlsCertificate* certificate);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  void handle(const std::string& path, Handler handler);
  int port() const { return port_; }
  // For what the canned paths do not cover (authentication domains, signals).
  SoupServer* soupServer() const { return server_; }
  std::string url(const std::string& path) const;
  int requestCount(const std::string& path) const;

  // Canned responses.
  static void respond(SoupServerMessage* message, int status, const std::string& body,
                      const char* contentType = "text/html");

 private:
  static void dispatch(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                       gpointer self);

  TestHttpServer(int port, GTlsCertificate* certificate);

  SoupServer* server_ = nullptr;
  int port_ = 0;
  bool https_ = false;
  std::map<std::string, Handler> handlers_;
  std::map<std::string, int> requestCounts_;
};

}  // namespace quill::testing
