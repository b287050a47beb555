#include "base/utils/proxy_route.h"
#include "base/utils/text_with.h"

#include <glib/gi18n.h>
#include <algorithm>
#include <array>
#include <cctype>

namespace quill {
namespace {

constexpr std::array<std::string_view, 4> kProxySchemes = {"http", "socks4", "socks4a", "socks5"};
constexpr std::size_t kMostSettingLength = 512;

bool isHostNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool isHostName(std::string_view host) {
  return !host.empty() && host.size() <= 253 && host.front() != '.' && host.front() != '-' &&
         std::all_of(host.begin(), host.end(), isHostNameCharacter);
}

bool isBracketedAddress(std::string_view host) {
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
  return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
  });
}

std::optional<int> portNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  const int port = std::stoi(std::string(text));
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

ProxyRoute refused(std::string reason) {
  ProxyRoute route;
  route.kind = ProxyRoute::Kind::refused;
  route.reason = std::move(reason);
  return route;
}

}  // namespace

ProxyRoute ProxyRoute::parse(const std::optional<std::string>& setting,
                             std::vector<std::string> ignoreHosts) {
  ProxyRoute route;
  std::erase_if(ignoreHosts, [](const std::string& host) { return !isProxyIgnoreHost(host); });
  route.ignoreHosts = std::move(ignoreHosts);
  if (!setting) return route;
  const std::string& text = *setting;
  if (text == "none") {
    route.kind = Kind::direct;
    return route;
  }
  if (text.size() > kMostSettingLength) return refused(_("The proxy address is too long."));
  const std::size_t separator = text.find("://");
  if (separator == std::string::npos)
    return refused(_("The proxy must be \"none\" or an address such as http://127.0.0.1:3128."));
  std::string scheme = text.substr(0, separator);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (std::find(kProxySchemes.begin(), kProxySchemes.end(), scheme) == kProxySchemes.end())
    return refused(_("A proxy address starts with http://, socks4://, socks4a:// or socks5://."));
  std::string_view rest = std::string_view(text).substr(separator + 3);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.find('@') != std::string_view::npos)
    return refused(_("A proxy address holds no user name or password."));
  if (rest.find_first_of("/?#") != std::string_view::npos)
    return refused(_("A proxy address is a host and a port, without a path."));
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || (rest.front() == '[' && colon < rest.find(']')))
    return refused(
        textWith(_("The proxy address needs a port, as in %s://127.0.0.1:1080."), scheme));
  const std::string_view host = rest.substr(0, colon);
  const std::optional<int> port = portNumber(rest.substr(colon + 1));
  if (!port) return refused(_("The proxy's port is a number from 1 to 65535."));
  if (!isHostName(host) && !isBracketedAddress(host))
    return refused(_("The proxy's host is not a host name or an address."));
  route.kind = Kind::proxy;
  route.uri = scheme + "://" + std::string(host) + ":" + std::to_string(*port);
  return route;
}

std::string ProxyRoute::describe() const {
  switch (kind) {
    case Kind::desktop:
      return _("the desktop's proxy settings");
    case Kind::direct:
      return _("a direct connection");
    case Kind::proxy:
      return textWith(_("the proxy %s"), uri);
    case Kind::refused:
      return _("no connection (the proxy setting is refused)");
  }
  return {};
}

std::optional<std::string> ProxyRoute::setting() const {
  switch (kind) {
    case Kind::desktop:
    case Kind::refused:
      return std::nullopt;
    case Kind::direct:
      return "none";
    case Kind::proxy:
      return uri;
  }
  return std::nullopt;
}

bool isProxyIgnoreHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::string_view name = host;
  if (name.starts_with("*.")) name.remove_prefix(2);
  if (const std::size_t slash = name.find('/'); slash != std::string_view::npos) {
    const std::string_view prefix = name.substr(slash + 1);
    if (prefix.empty() || prefix.size() > 3 ||
        !std::all_of(prefix.begin(), prefix.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return false;
    name = name.substr(0, slash);
  }
  if (name.empty()) return false;
  return isHostName(name) || isBracketedAddress(name) ||
         std::all_of(name.begin(), name.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
         });
}

}  // namespace quill
