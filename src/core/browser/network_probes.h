#pragma once

#include <cstdint>
#include <string>

#include "base/utils/proxy_route.h"

namespace quill {

// Diagnostic probes started when a URL is loaded into a tile. Their outcome goes to the debug
// log only; they change nothing and nobody waits for them.
class NetworkProbes {
 public:
  virtual ~NetworkProbes() = default;
  // A TCP connection to the URL's host and port, with the system's time-out, through the route
  // of the tile's profile (none at all when the route is refused).
  virtual void probeConnectivity(const std::string& url, const ProxyRoute& route) = 0;
  // A HEAD of a plain-http URL's origin ("/") with a 2-second time-out; logs the status.
  // Never the URL itself: a one-time link would be spent before the tile loads it.
  virtual void probeHttp(const std::string& url, const ProxyRoute& route) = 0;
};

// Ports the engine refuses to load from (mail, shell and other services that could be
// driven by a crafted request); the probes do not connect to them either.
bool isRestrictedPort(std::int64_t port);

// The probes over GIO and libsoup, on the thread-default main context.
class SystemNetworkProbes final : public NetworkProbes {
 public:
  void probeConnectivity(const std::string& url, const ProxyRoute& route) override;
  void probeHttp(const std::string& url, const ProxyRoute& route) override;
};

}  // namespace quill
