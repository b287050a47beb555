#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// How a profile's requests leave: through the desktop's proxy settings, directly, through one
// proxy of its own, or nowhere at all when its setting could not be read (a profile meant to
// go through a proxy must never fall back to the direct route unnoticed).
struct ProxyRoute {
  enum class Kind { desktop, direct, proxy, refused };
  Kind kind = Kind::desktop;
  // The proxy's address ("socks5://127.0.0.1:1080"), for Kind::proxy.
  std::string uri;
  // Why the setting was refused, for Kind::refused.
  std::string reason;
  std::vector<std::string> ignoreHosts;

  // Absent: the desktop's settings; "none": direct; else "http://", "socks4://", "socks4a://" or
  // "socks5://" with a host and a port and nothing more. Anything else is refused with the
  // reason in words the settings can show.
  static ProxyRoute parse(const std::optional<std::string>& setting,
                          std::vector<std::string> ignoreHosts = {});
  // What the profile button's tooltip and the error pages name.
  std::string describe() const;
  // The setting as the settings file holds it; none for the desktop's settings.
  std::optional<std::string> setting() const;
  bool operator==(const ProxyRoute&) const = default;
};

// A host the proxy is bypassed for: a name, "*.name", an address or an address range with a
// prefix length, as GLib's proxy resolver reads them. Anything else is left out.
bool isProxyIgnoreHost(std::string_view host);

}  // namespace quill
