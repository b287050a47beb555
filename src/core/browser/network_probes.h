#pragma once

#include <string>

namespace quill {

// Diagnostic probes started when a URL is loaded into a tile. Their outcome goes to the debug
// log only; they change nothing and nobody waits for them.
class NetworkProbes {
 public:
  virtual ~NetworkProbes() = default;
  // A TCP connection to the URL's host and port, with the system's time-out.
  virtual void probeConnectivity(const std::string& url) = 0;
  // A GET of a plain-http URL with a 2-second time-out; logs the status.
  virtual void probeHttp(const std::string& url) = 0;
};

// The probes over GIO and libsoup, on the thread-default main context.
class SystemNetworkProbes final : public NetworkProbes {
 public:
  void probeConnectivity(const std::string& url) override;
  void probeHttp(const std::string& url) override;
};

}  // namespace quill
