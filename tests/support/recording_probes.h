#pragma once

#include <string>
#include <vector>

#include "core/browser/network_probes.h"

namespace quill::testing {

// Records the probes instead of touching the network.
class RecordingProbes final : public NetworkProbes {
 public:
  void probeConnectivity(const std::string& url) override { probed.push_back("tcp " + url); }
  void probeHttp(const std::string& url) override { probed.push_back("http " + url); }
  std::vector<std::string> probed;
};

}  // namespace quill::testing
