#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/async/task.h"
#include "base/utils/proxy_route.h"

namespace quill {

// Where the update check asks for the latest version.
class LatestVersionSource {
 public:
  virtual ~LatestVersionSource() = default;
  // The reply body of a status-200 GET; nothing on any failure or another status.
  virtual Task<std::optional<std::string>> fetchLatestVersion(std::string url) = 0;
};

// Over libsoup. A version text is tiny: a body beyond 64 KiB counts as a failure, so an endless
// reply cannot hold memory.
class HttpLatestVersionSource final : public LatestVersionSource {
 public:
  static constexpr std::size_t kMaxBodyBytes = 64 * 1024;
  Task<std::optional<std::string>> fetchLatestVersion(std::string url) override;
  // The route the check goes (the default profile's); the desktop's settings until it is set.
  void setRoute(std::function<ProxyRoute()> route) { route_ = std::move(route); }

 private:
  std::function<ProxyRoute()> route_;
};

// The version text as a nine-digit number (three parts of three digits) for comparing.
std::int64_t versionToNumber(const std::string& version);

}  // namespace quill
