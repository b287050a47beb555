#pragma once

#include <string>
#include <vector>

#include "core/browser/network_probes.h"

namespace quill::testing {

// Records the probes instead of touching the network.
class RecordingProbes final : public NetworkProbes {
 public:
  void probeConnectivity(const std::string& url, const ProxyRoute& route) override {
    probed.push_back("tcp " + url);
    routes.push_back(route);
  }
  void probeHttp(const std::string& url, const ProxyRoute&) override {
    probed.push_back("http " + url);
  }
  std::vector<std::string> probed;
  // The route of each connectivity probe.
  std::vector<ProxyRoute> routes;
};

}  // namespace quill::testing
