#include "test_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace quill::testing {
namespace {

constexpr int kPollMs = 50;

// Waits until the socket can be read or the proxy stops; false when it stops.
bool awaitReadable(int fd, const std::atomic<bool>& stopping) {
  while (!stopping) {
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, kPollMs);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
  return false;
}

bool readExactly(int fd, void* buffer, std::size_t size, const std::atomic<bool>& stopping) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    if (!awaitReadable(fd, stopping)) return false;
    const ssize_t n = ::recv(fd, bytes + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool sendAll(int fd, const std::string& text) {
  return sendAll(fd, text.data(), text.size());
}

// The request head up to its blank line, and whatever came after it.
std::optional<std::pair<std::string, std::string>> readHead(int fd,
                                                            const std::atomic<bool>& stopping) {
  std::string data;
  char buffer[4096];
  while (data.find("\r\n\r\n") == std::string::npos) {
    if (data.size() > 65536 || !awaitReadable(fd, stopping)) return std::nullopt;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  const std::size_t end = data.find("\r\n\r\n") + 4;
  return std::pair{data.substr(0, end), data.substr(end)};
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::pair<std::string, int> hostAndPort(const std::string& authority, int fallbackPort) {
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string::npos) return {authority, fallbackPort};
  return {authority.substr(0, colon), std::stoi(authority.substr(colon + 1))};
}

}  // namespace

TestProxy::TestProxy(Kind kind, std::map<std::string, std::string> names)
    : kind_(kind), names_(std::move(names)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error(std::string("The test proxy cannot listen: ") + std::strerror(errno));
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TestProxy::~TestProxy() {
  stopping_ = true;
  acceptor_.join();
  ::close(listener_);
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (std::thread& connection : connections) connection.join();
}

std::string TestProxy::uri() const {
  return std::string(kind_ == Kind::http ? "http" : "socks5") +
         "://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> TestProxy::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> TestProxy::resolvedNames() const {
  std::lock_guard lock(mutex_);
  return resolved_;
}

void TestProxy::record(std::string request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

void TestProxy::acceptLoop() {
  while (awaitReadable(listener_, stopping_)) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, client] {
      serve(client);
      ::close(client);
    });
  }
}

void TestProxy::serve(int client) {
  if (kind_ == Kind::http)
    serveHttp(client);
  else
    serveSocks(client);
}

int TestProxy::connectTo(const std::string& host, int port) {
  std::string address = host;
  if (const auto it = names_.find(host); it != names_.end()) {
    {
      std::lock_guard lock(mutex_);
      resolved_.push_back(host);
    }
    address = it->second;
  }
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return -1;
  const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (upstream < 0) return -1;
  if (::connect(upstream, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    ::close(upstream);
    return -1;
  }
  return upstream;
}

void TestProxy::relay(int a, int b) {
  char buffer[16384];
  while (!stopping_) {
    pollfd entries[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    const int ready = ::poll(entries, 2, kPollMs);
    if (ready < 0 && errno != EINTR) return;
    for (int i = 0; i < 2; ++i) {
      if (!(entries[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::recv(entries[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0 || !sendAll(entries[1 - i].fd, buffer, static_cast<std::size_t>(n))) return;
    }
  }
}

// One request per connection: what it forwards asks the server to close after its answer.
void TestProxy::serveHttp(int client) {
  const auto head = readHead(client, stopping_);
  if (!head) return;
  std::istringstream lines(head->first);
  std::string requestLine;
  std::getline(lines, requestLine);
  if (!requestLine.empty() && requestLine.back() == '\r') requestLine.pop_back();
  std::istringstream words(requestLine);
  std::string method, target, version;
  words >> method >> target >> version;
  if (method == "CONNECT") {
    record("CONNECT " + target);
    const auto [host, port] = hostAndPort(target, 443);
    const int upstream = connectTo(host, port);
    if (upstream < 0) {
      sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    if (sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n")) relay(client, upstream);
    ::close(upstream);
    return;
  }
  record(method + " " + target);
  const std::string scheme = "http://";
  if (target.rfind(scheme, 0) != 0) {
    sendAll(client, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  const std::size_t pathStart = target.find('/', scheme.size());
  const std::string authority = target.substr(scheme.size(), pathStart - scheme.size());
  const std::string path = pathStart == std::string::npos ? "/" : target.substr(pathStart);
  const auto [host, port] = hostAndPort(authority, 80);
  const int upstream = connectTo(host, port);
  if (upstream < 0) {
    sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  std::string forwarded = method + " " + path + " " + version + "\r\n";
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    const std::string name = lower(line.substr(0, line.find(':')));
    if (name == "connection" || name == "proxy-connection" || name == "keep-alive") continue;
    forwarded += line + "\r\n";
  }
  forwarded += std::string(kViaHeader) + ": " + kViaValue + "\r\nConnection: close\r\n\r\n";
  if (sendAll(upstream, forwarded) && sendAll(upstream, head->second)) relay(client, upstream);
  ::close(upstream);
}

void TestProxy::serveSocks(int client) {
  unsigned char greeting[2];
  if (!readExactly(client, greeting, 2, stopping_) || greeting[0] != 5) return;
  std::vector<unsigned char> methods(greeting[1]);
  if (!readExactly(client, methods.data(), methods.size(), stopping_)) return;
  const unsigned char noAuthentication[2] = {5, 0};
  if (!sendAll(client, reinterpret_cast<const char*>(noAuthentication), 2)) return;
  unsigned char request[4];
  if (!readExactly(client, request, 4, stopping_) || request[1] != 1) return;
  std::string host;
  if (request[3] == 1) {
    unsigned char address[4];
    if (!readExactly(client, address, 4, stopping_)) return;
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, address, text, sizeof text);
    host = text;
  } else if (request[3] == 3) {
    unsigned char length = 0;
    if (!readExactly(client, &length, 1, stopping_)) return;
    host.resize(length);
    if (!readExactly(client, host.data(), length, stopping_)) return;
  } else {
    return;
  }
  unsigned char portBytes[2];
  if (!readExactly(client, portBytes, 2, stopping_)) return;
  const int port = (portBytes[0] << 8) | portBytes[1];
  record(host + ":" + std::to_string(port));
  const int upstream = connectTo(host, port);
  unsigned char reply[10] = {5, static_cast<unsigned char>(upstream < 0 ? 4 : 0), 0, 1};
  if (!sendAll(client, reinterpret_cast<const char*>(reply), sizeof reply) || upstream < 0) {
    if (upstream >= 0) ::close(upstream);
    return;
  }
  relay(client, upstream);
  ::close(upstream);
}

}  // namespace quill::testing
