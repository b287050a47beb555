/*
 * Checks where AddressHostSpan finds the host and its registrable domain by drawing the offsets
 * into the address as brackets and a bar, so that an expected result reads as plain text. An
 * address without a span gives nullopt.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/app/address_host_span.h"

namespace quill {
namespace {

// The host's place and its registrable domain, as marked in the text: [host], with | where the
// registrable domain starts.
std::optional<std::string> marked(const std::string& address) {
  const std::optional<AddressHostSpan> span = AddressHostSpan::of(address);
  if (!span) return std::nullopt;
  // The offsets count code points, not bytes, so the text is widened first: the ü of bücher takes
  // two bytes but one position.
  const std::u32string wide = [&] {
    std::u32string text;
    glong length = 0;
    gunichar* chars = g_utf8_to_ucs4_fast(address.c_str(), -1, &length);
    text.assign(chars, chars + length);
    g_free(chars);
    return text;
  }();
  std::string out;
  for (int i = 0; i <= static_cast<int>(wide.size()); ++i) {
    if (i == span->hostStart) out += '[';
    // No bar is drawn where the registrable domain is the whole host, as in example.com.
    if (i == span->registrableStart && span->registrableStart != span->hostStart) out += '|';
    if (i == span->hostEnd) out += ']';
    if (i < static_cast<int>(wide.size())) {
      // Six bytes are the most g_unichar_to_utf8 writes; it adds no terminator, so its returned
      // length is passed on.
      gchar utf8[6];
      out.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(wide[i], utf8)));
    }
  }
  return out;
}

TEST(AddressHostSpan, FindsTheHostAndItsRegistrableDomain) {
  struct Case {
    std::string address;
    std::optional<std::string> marked;
  } cases[] = {
      {"https://example.com/", "https://[example.com]/"},
      {"https://accounts.example.com.very-long-subdomain.attacker.co.uk/login?x=1",
       "https://[accounts.example.com.very-long-subdomain.|attacker.co.uk]/login?x=1"},
      {"http://login.example.org:8080/a#b", "http://[login.|example.org]:8080/a#b"},
      {"http://127.0.0.1:18080/", "http://[127.0.0.1]:18080/"},
      {"http://[::1]:8080/x", "http://[[::1]]:8080/x"},
      {"http://localhost/", "http://[localhost]/"},
      {"https://bücher.example.de/straße", "https://[bücher.|example.de]/straße"},
      {"https://user@mail.example.net", "https://user@[mail.|example.net]"},
      {"about:blank", std::nullopt},
      {"search words", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"://example.com", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(marked(c.address), c.marked) << c.address;
}

}  // namespace
}  // namespace quill
