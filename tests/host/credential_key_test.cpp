/*
 * Pins down the two ways a stored login's key is matched. Equality decides whether a login may
 * answer a challenge, so it compares scheme, host, port, realm and authentication scheme.
 * isOnServer decides what a clearing request removes and looks at host and port alone. Both tests
 * run a table of keys against one fixed key or server, and the last test covers the printed origin
 * and IPv6 hosts.
 */
#include "host/credential_key.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

// A login typed for https://bank:443, realm "Members", Digest.
const CredentialKey kTyped = CredentialKey::of("https", "bank", 443, "Members", "HTTP Digest");

TEST(CredentialKey, ALoginIsOfferedOnlyToTheSameSchemeServerRealmAndAuthenticationScheme) {
  struct Case {
    const char* what;
    CredentialKey asking;
    bool offered;
  } cases[] = {
      {"the same challenge", CredentialKey::of("https", "bank", 443, "Members", "HTTP Digest"),
       true},
      {"scheme and host in another case",
       CredentialKey::of("HTTPS", "Bank", 443, "Members", "HTTP Digest"), true},
      {"plain HTTP on the same port",
       CredentialKey::of("http", "bank", 443, "Members", "HTTP Digest"), false},
      {"another port", CredentialKey::of("https", "bank", 8443, "Members", "HTTP Digest"), false},
      {"another host", CredentialKey::of("https", "bank.example", 443, "Members", "HTTP Digest"),
       false},
      {"another realm", CredentialKey::of("https", "bank", 443, "Staff", "HTTP Digest"), false},
      {"a realm in another case", CredentialKey::of("https", "bank", 443, "members", "HTTP Digest"),
       false},
      {"Basic instead of Digest", CredentialKey::of("https", "bank", 443, "Members", "HTTP Basic"),
       false},
  };
  // Scheme and host compare without regard to case, so HTTPS and Bank still match, but the realm
  // is exact: "members" is not "Members".
  for (const Case& c : cases) EXPECT_EQ(c.asking == kTyped, c.offered) << c.what;
}

// Ports compare as numbers, not as text prefixes, so 80 matches neither 8, 800 nor 8080. The
// scheme plays no part: an https key on port 80 is removed too.
TEST(CredentialKey, ClearingByHostAndPortMatchesExactly) {
  const CredentialKey onPort80 = CredentialKey::of("http", "bank", 80, "R", "HTTP Basic");
  struct Case {
    const char* what;
    CredentialKey key;
    bool removed;
  } cases[] = {
      {"port 80", onPort80, true},
      {"port 8080", CredentialKey::of("http", "bank", 8080, "R", "HTTP Basic"), false},
      {"port 800", CredentialKey::of("http", "bank", 800, "R", "HTTP Basic"), false},
      {"port 8", CredentialKey::of("http", "bank", 8, "R", "HTTP Basic"), false},
      {"HTTPS on port 80", CredentialKey::of("https", "bank", 80, "R", "HTTP Digest"), true},
      {"a longer host", CredentialKey::of("http", "bank.example", 80, "R", "HTTP Basic"), false},
      {"a shorter host", CredentialKey::of("http", "ban", 80, "R", "HTTP Basic"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.key.isOnServer("bank", 80), c.removed) << c.what;
  EXPECT_TRUE(onPort80.isOnServer("BANK", std::nullopt)) << "any port of the host";
  // The host argument is not split at a colon, and an empty host matches nothing rather than
  // everything.
  EXPECT_FALSE(onPort80.isOnServer("bank:80", std::nullopt));
  EXPECT_FALSE(onPort80.isOnServer("", std::nullopt));
}

TEST(CredentialKey, NamesItsOriginWithThePort) {
  EXPECT_EQ(kTyped.origin(), "https://bank:443");
  const CredentialKey ipv6 = CredentialKey::of("http", "[::1]", 8080, "", "HTTP Basic");
  EXPECT_EQ(ipv6.origin(), "http://[::1]:8080");
  // An IPv6 host is found with or without its brackets.
  EXPECT_TRUE(ipv6.isOnServer("::1", 8080));
  EXPECT_TRUE(ipv6.isOnServer("[::1]", 8080));
}

}  // namespace
}  // namespace quill
