#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

// What a remembered login is for: the scheme, server, realm and authentication scheme of an
// HTTP challenge. A login typed for one of them is never offered to another: not over plain
// HTTP when it was typed for HTTPS, not to another realm, not as Basic when given for Digest.
struct CredentialKey {
  // Scheme and host compare without case; a host may be written with IPv6 brackets.
  static CredentialKey of(std::string_view scheme, std::string_view host, int port,
                          std::string_view realm, std::string_view authScheme);

  std::string scheme;
  std::string host;
  int port = 0;
  std::string realm;
  std::string authScheme;

  auto operator<=>(const CredentialKey&) const = default;

  // "https://bank:443"; an IPv6 host in brackets.
  std::string origin() const;
  // Whether clearing by this host, and port when given, removes the key. Both must be equal:
  // port 80 is not 8080 or 800, and "bank" is not "bank.example".
  bool isOnServer(std::string_view host, std::optional<int> port) const;
};

}  // namespace quill
