/*
 * Builds login keys in one normal form, so that the header's plain member comparison finds
 * spellings of the same server equal, and writes and matches that server.
 */
#include "host/credential_key.h"

#include "base/utils/text.h"

namespace quill {
namespace {

// Turns "[::1]" into "::1" and "Bank" into "bank"; the length check comes first because front()
// and back() need a character.
std::string normalHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return toLowerAscii(host);
}

}  // namespace

CredentialKey CredentialKey::of(std::string_view scheme, std::string_view host, int port,
                                std::string_view realm, std::string_view authScheme) {
  return CredentialKey{toLowerAscii(scheme), normalHost(host), port, std::string(realm),
                       std::string(authScheme)};
}

std::string CredentialKey::origin() const {
  const bool ipv6 = host.find(':') != std::string::npos;
  return scheme + "://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool CredentialKey::isOnServer(std::string_view otherHost, std::optional<int> otherPort) const {
  return host == normalHost(otherHost) && (!otherPort || *otherPort == port);
}

}  // namespace quill
