#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quill::testing {

// A proxy of the test's own on 127.0.0.1 (a free port): an HTTP proxy (forwarding and CONNECT)
// or a SOCKS5 proxy without authentication. It resolves names only from its own table, so a
// page of a name there loads only if the proxy was asked to resolve it, and it records what it
// was asked for. It serves on threads of its own: the test's main loop stays free for the
// engine and the test's HTTP server.
class TestProxy {
 public:
  enum class Kind { http, socks5 };

  // `names`: what the proxy resolves each name to (an IPv4 address).
  TestProxy(Kind kind, std::map<std::string, std::string> names);
  ~TestProxy();
  TestProxy(const TestProxy&) = delete;
  TestProxy& operator=(const TestProxy&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" or "socks5://127.0.0.1:PORT".
  std::string uri() const;
  // Each request: "GET http://host:port/path" or "CONNECT host:port" for the HTTP proxy,
  // "host:port" for the SOCKS proxy.
  std::vector<std::string> requests() const;
  // The names it was asked to resolve, in order.
  std::vector<std::string> resolvedNames() const;

  // The header the HTTP proxy adds to what it forwards.
  static constexpr const char* kViaHeader = "Via";
  static constexpr const char* kViaValue = "1.1 quill-test-proxy";

 private:
  void acceptLoop();
  void serve(int client);
  void serveHttp(int client);
  void serveSocks(int client);
  // A connected socket to the name (from the table) or the address; -1 when it cannot.
  int connectTo(const std::string& host, int port);
  void relay(int a, int b);
  void record(std::string request);

  Kind kind_;
  std::map<std::string, std::string> names_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::vector<std::string> requests_;
  std::vector<std::string> resolved_;
};

}  // namespace quill::testing
