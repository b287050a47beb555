#include "core/app/address_host_span.h"

#include <libsoup/soup.h>

#include <string_view>

#include "base/utils/text.h"

namespace quill {
namespace {

int codePoints(std::string_view text, std::size_t bytes) {
  return static_cast<int>(codePointCount(text.substr(0, bytes)));
}

// The host in the authority, without user-info and port; an IPv6 literal keeps its brackets.
std::string_view hostOf(std::string_view authority) {
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    // A half-typed literal without its bracket counts whole.
    return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

}  // namespace

std::optional<AddressHostSpan> AddressHostSpan::of(const std::string& shownAddress) {
  const std::string_view text(shownAddress);
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  for (char c : text.substr(0, separator)) {
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  const std::size_t authorityStart = separator + 3;
  std::string_view authority = text.substr(authorityStart);
  // Cut first, so that an "@" in a path or query cannot move the host.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const std::string_view host = hostOf(authority);
  if (host.empty()) return std::nullopt;
  // Works because host still points into text.
  const std::size_t hostStart = static_cast<std::size_t>(host.data() - text.data());
  const std::size_t hostEnd = hostStart + host.size();
  std::size_t registrableStart = hostStart;
  // The lookup needs a terminated string and returns a pointer into it, so this copy must outlive
  // the subtraction below.
  const std::string hostText(host);
  // Fails for IP addresses, bare names and unknown suffixes: the whole host is what counts.
  if (const char* base = soup_tld_get_base_domain(hostText.c_str(), nullptr))
    registrableStart = hostStart + static_cast<std::size_t>(base - hostText.c_str());
  return AddressHostSpan{codePoints(text, hostStart), codePoints(text, registrableStart),
                         codePoints(text, hostEnd)};
}

}  // namespace quill
