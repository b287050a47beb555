#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/utils/url_utils.h"
#include "temp_home.h"

namespace quill {
namespace {

constexpr const char* kTemplate = "https://search.example/search?q=%s";

// What submitting the text navigates to.
std::string destinationOf(const std::string& text) {
  return classifyInput(text).isUrl ? normalizeUrl(text) : buildSearchUrl(text, kTemplate);
}

TEST(UrlInput, ClassificationAndDestinationTable) {
  struct Case {
    std::string input;
    UrlMatchKind kind;
    std::string destination;
  } cases[] = {
      {"example.com", UrlMatchKind::domainName, "https://example.com"},
      {"Example.COM/Path?x=1", UrlMatchKind::domainName, "https://Example.COM/Path?x=1"},
      {"  example.org\t ", UrlMatchKind::domainName, "https://example.org"},
      {"192.168.1.10", UrlMatchKind::domainName, "https://192.168.1.10"},
      {"192.168.1.10:8080", UrlMatchKind::domainName, "http://192.168.1.10:8080"},
      {"example.com:8443", UrlMatchKind::domainName, "http://example.com:8443"},
      {"nas.local", UrlMatchKind::domainName, "http://nas.local"},
      {"printer.lan/status", UrlMatchKind::domainName, "http://printer.lan/status"},
      {"localhost:3000", UrlMatchKind::hostAndPortOnly, "http://localhost:3000"},
      {"http://localhost:3000", UrlMatchKind::httpUrl, "http://localhost:3000"},
      {"localhost", UrlMatchKind::localhost, "http://localhost"},
      {"LocalHost/a.html", UrlMatchKind::localhost, "http://LocalHost/a.html"},
      {"localhost:8477/page2.html", UrlMatchKind::localhost, "http://localhost:8477/page2.html"},
      {"localhost:8477/a b", UrlMatchKind::none,
       "https://search.example/search?q=localhost%3A8477%2Fa+b"},
      {"localhostile", UrlMatchKind::none, "https://search.example/search?q=localhostile"},
      {"[::1]", UrlMatchKind::ipv6Literal, "http://[::1]"},
      {"[::1]:8080", UrlMatchKind::ipv6Literal, "http://[::1]:8080"},
      {"[fe80::1]:8080/x.html?a=1", UrlMatchKind::ipv6Literal, "http://[fe80::1]:8080/x.html?a=1"},
      {"[not an address]", UrlMatchKind::none,
       "https://search.example/search?q=%5Bnot+an+address%5D"},
      {"/no/such/file.html", UrlMatchKind::none,
       "https://search.example/search?q=%2Fno%2Fsuch%2Ffile.html"},
      {"wiki.internal", UrlMatchKind::none, "https://search.example/search?q=wiki.internal"},
      {"hello world", UrlMatchKind::none, "https://search.example/search?q=hello+world"},
      {"1+1=2", UrlMatchKind::none, "https://search.example/search?q=1%2B1%3D2"},
      {"https://example.com/a b", UrlMatchKind::none,
       "https://search.example/search?q=https%3A%2F%2Fexample.com%2Fa+b"},
      {"file:///tmp/a.html", UrlMatchKind::localFile, "file:///tmp/a.html"},
      {"FILE:///tmp/a.html", UrlMatchKind::localFile, "FILE:///tmp/a.html"},
      // ECMAScript's \s also covers Unicode spaces: these are searches, not addresses.
      {"https://x.com/a\u00A0b", UrlMatchKind::none,
       "https://search.example/search?q=https%3A%2F%2Fx.com%2Fa%C2%A0b"},
      {"https://x.com/a\u3000b", UrlMatchKind::none,
       "https://search.example/search?q=https%3A%2F%2Fx.com%2Fa%E3%80%80b"},
      // Trimming removes Unicode spaces and the byte-order mark.
      {"\uFEFF\u2003example.com\u00A0", UrlMatchKind::domainName, "https://example.com"},
      {"about:blank", UrlMatchKind::none, "https://search.example/search?q=about%3Ablank"},
      {"ftp://files.example", UrlMatchKind::none,
       "https://search.example/search?q=ftp%3A%2F%2Ffiles.example"},
      {"https://example.com/ä", UrlMatchKind::httpUrl, "https://example.com/ä"},
      {"example.verylongtld", UrlMatchKind::none,
       "https://search.example/search?q=example.verylongtld"},
      // Inside brackets only a real IPv6 address, and ports only up to 65535.
      {"[2001:]", UrlMatchKind::none, "https://search.example/search?q=%5B2001%3A%5D"},
      {"[dead:beef]", UrlMatchKind::none, "https://search.example/search?q=%5Bdead%3Abeef%5D"},
      {"[1::2::3]", UrlMatchKind::none, "https://search.example/search?q=%5B1%3A%3A2%3A%3A3%5D"},
      {"[::ffff:192.0.2.1]:80", UrlMatchKind::ipv6Literal, "http://[::ffff:192.0.2.1]:80"},
      {"localhost:99999/x", UrlMatchKind::none,
       "https://search.example/search?q=localhost%3A99999%2Fx"},
      {"localhost:65535/x", UrlMatchKind::localhost, "http://localhost:65535/x"},
      {"example.com:70000", UrlMatchKind::none,
       "https://search.example/search?q=example.com%3A70000"},
      {"http://example.com:123456/", UrlMatchKind::none,
       "https://search.example/search?q=http%3A%2F%2Fexample.com%3A123456%2F"},
      // A scheme is case-insensitive, and a domain may be in any script.
      {"HTTP://EXAMPLE.COM", UrlMatchKind::httpUrl, "HTTP://EXAMPLE.COM"},
      {"Https://example.com/a", UrlMatchKind::httpUrl, "Https://example.com/a"},
      {"bücher.de", UrlMatchKind::domainName, "https://bücher.de"},
      {"пример.рф", UrlMatchKind::domainName, "https://пример.рф"},
      {"пример.рф/news?id=1", UrlMatchKind::domainName, "https://пример.рф/news?id=1"},
      {"https://bücher.de/", UrlMatchKind::httpUrl, "https://bücher.de/"},
      {"über alles", UrlMatchKind::none, "https://search.example/search?q=%C3%BCber+alles"},
  };
  for (const Case& c : cases) {
    const UrlClassification result = classifyInput(c.input);
    EXPECT_EQ(result.matchKind, c.kind) << c.input;
    EXPECT_EQ(result.isUrl, c.kind != UrlMatchKind::none) << c.input;
    EXPECT_EQ(destinationOf(c.input), c.destination) << c.input;
  }
}

class LocalFileInputTest : public testing::TempHomeTest {};

TEST_F(LocalFileInputTest, TypedPathsOfExistingFilesOpenTheFile) {
  const std::string directory = tempHome.home() + "/my pages";
  const std::string file = directory + "/page #1.html";
  testing::writeTextFile(file, "<p>hi</p>");
  const std::string url = "file://" + tempHome.home() + "/my%20pages/page%20%231.html";
  struct Case {
    std::string input;
    std::optional<std::string> url;
  } cases[] = {
      {file, url},
      {"  " + file + "  ", url},
      {"~/my pages/page #1.html", url},
      {directory, std::nullopt},  // a folder is not a page
      {file + ".missing", std::nullopt},
      {"~/missing.html", std::nullopt},
      {"my pages/page #1.html", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localFileUrl(c.input), c.url) << c.input;
    EXPECT_EQ(classifyInput(c.input).matchKind,
              c.url ? UrlMatchKind::localFile : UrlMatchKind::none)
        << c.input;
    if (c.url) {
      EXPECT_EQ(normalizeUrl(c.input), *c.url) << c.input;
    }
  }
}

TEST(UrlInput, BlankInputIsNothing) {
  for (const char* text : {"", "   ", "\t\n", "\u3000\uFEFF"}) {
    EXPECT_EQ(classifyInput(text), (UrlClassification{false, UrlMatchKind::none})) << text;
    EXPECT_EQ(normalizeUrl(text), "") << text;
  }
}

TEST(UrlInput, HugeTextClassifiesWithoutCrashing) {
  // The standard library's matcher overflows the stack on input of this size.
  const std::string longHost(1 << 20, 'a');
  EXPECT_FALSE(classifyInput(longHost + ".com").isUrl);
  EXPECT_FALSE(classifyInput("https://" + longHost).isUrl);
  EXPECT_TRUE(classifyInput("https://a.com/" + longHost).isUrl);
  EXPECT_EQ(normalizeUrl("a.com/" + longHost).substr(0, 14), "https://a.com/");
}

TEST(UrlInput, NormalizeKeepsSchemesAndChoosesHttpForLocalNames) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"HTTPS://Example.com", "HTTPS://Example.com"},
      {"ftp://x.example", "ftp://x.example"},
      {"intranet", "http://intranet"},
      {"NAS.LOCAL/x", "http://NAS.LOCAL/x"},
      {"www.home.com", "http://www.home.com"},
      {"example.com/a.local", "http://example.com/a.local"},
      {"example.com/docs", "https://example.com/docs"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizeUrl(c.input), c.expected) << c.input;
}

TEST(SearchUrl, TemplatesAndEncoding) {
  struct Case {
    const char* query;
    const char* searchTemplate;
    const char* expected;
  } cases[] = {
      {"rock & roll", kTemplate, "https://search.example/search?q=rock+%26+roll"},
      {"café", kTemplate, "https://search.example/search?q=caf%C3%A9"},
      {"a-b.c_d~e", kTemplate, "https://search.example/search?q=a-b.c_d~e"},
      {"x", "https://s.example/find", "https://s.example/find?query=x"},
      {"x", "https://s.example/find?lang=en", "https://s.example/find?lang=en&query=x"},
      {"x y", "https://s.example/%s?q=%s", "https://s.example/x+y?q=x+y"},
      {"x", "  https://s.example/?q=%s \n", "https://s.example/?q=x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(buildSearchUrl(c.query, c.searchTemplate), c.expected) << c.query;
}

TEST(SearchUrl, RecognisesResultPagesOfTheTemplate) {
  struct Case {
    const char* url;
    const char* searchTemplate;
    bool expected;
  } cases[] = {
      {"https://search.example/search?q=cats&hl=en", kTemplate, true},
      {"https://SEARCH.EXAMPLE/search?q=cats", kTemplate, true},
      {"https://search.example/search?hl=en&q=", kTemplate, true},
      {"https://search.example/images?q=cats", kTemplate, false},
      {"https://other.example/search?q=cats", kTemplate, false},
      {"https://search.example/search?hl=en", kTemplate, false},
      {"https://search.example/search?q=cats", "", false},
      {"", kTemplate, false},
      {"https://search.example/s/cats", "https://search.example/s/%s", false},
      {"https://s.example/find?query=cats", "https://s.example/find", true},
      {"https://s.example/find?lang=en&query=cats", "https://s.example/find?lang=en", true},
      {"https://s.example/find?q=cats", "https://s.example/find", false},
      // Unparseable template: the text fallback compares prefix and suffix.
      {"https://s.example/%zz?q=cats&x=1", "https://s.example/%zz?q=%s&x=1", true},
      {"https://s.example/%zz?q=cats", "https://s.example/%zz?q=%s&x=1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isSearchUrl(c.url, c.searchTemplate), c.expected)
        << c.url << " / " << c.searchTemplate;
}

TEST(SubmittedUrl, ComparesSchemeHostPortPathAndQuery) {
  struct Case {
    const char* reported;
    const char* submitted;
    bool expected;
  } cases[] = {
      {"https://example.com/", "https://example.com", true},
      {"HTTPS://Example.com:443/a/", "https://example.com/a", true},
      {"https://example.com/a#top", "https://example.com/a", true},
      {"https://example.com/a%20b", "https://example.com/a b", true},
      {"https://example.com/a/./b/../c", "https://example.com/a/c", true},
      {"http://example.com/a?x=1", "http://example.com/a?x=2", false},
      {"https://example.com/a", "http://example.com/a", false},
      {"http://example.com:8080/", "http://example.com/", false},
      {"about:blank", "about:blank", true},
      {"about:blank", "about:blank#x", false},
      {"not a url", "also not", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchesSubmittedUrl(c.reported, c.submitted), c.expected)
        << c.reported << " vs " << c.submitted;
}

TEST(SubmittedUrl, PathAndPortHelpers) {
  EXPECT_EQ(normalizePath(""), "");
  EXPECT_EQ(normalizePath("/"), "");
  EXPECT_EQ(normalizePath("///"), "");
  EXPECT_EQ(normalizePath("/a//"), "/a");
  EXPECT_EQ(effectivePort(*parseUri("https://x.example")), 443);
  EXPECT_EQ(effectivePort(*parseUri("http://x.example")), 80);
  EXPECT_EQ(effectivePort(*parseUri("ftp://x.example")), 80);
  EXPECT_EQ(effectivePort(*parseUri("https://x.example:8443")), 8443);
}

TEST(PageOpenings, APageMayOpenWebPagesAndTheBlankPageOnly) {
  struct Case {
    const char* url;
    bool webPage;
    bool openable;
  } cases[] = {
      {"https://example.test/a", true, true},
      {"HTTP://example.test", true, true},
      {"about:blank", false, true},
      {"about:srcdoc", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"data:text/html,<p>x</p>", false, false},
      {"http:///no-host", false, false},
      {"ftp://example.test/", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isWebPageUrl(c.url), c.webPage) << c.url;
    EXPECT_EQ(isOpenableByPage(c.url), c.openable) << c.url;
  }
}

TEST(InternalAddress, AboutPagesOtherThanBlankAreTheBrowsersOwn) {
  struct Case {
    const char* url;
    bool internal;
  } cases[] = {
      {"about:auth-cancelled", true},
      {"ABOUT:Srcdoc", true},
      {" about:x ", true},
      {"about:blank", false},
      {"About:Blank", false},
      {"https://about.example/about:x", false},
      {"about", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isInternalAddress(c.url), c.internal) << c.url;
}

TEST(LogRedaction, EveryUrlPasswordInALineIsMasked) {
  const std::pair<std::string, std::string> cases[] = {
      {"navigationEvent t1 start https://user:secret@host/p?q=a:b@c",
       "navigationEvent t1 start https://user:***@host/p?q=a:b@c"},
      {"from http://a:1@x/ to ftp://b:2@y:21", "from http://a:***@x/ to ftp://b:***@y:21"},
      {"user only https://user@host/ and port https://host:8080/",
       "user only https://user@host/ and port https://host:8080/"},
      {"password with @ https://u:p@ss@host/", "password with @ https://u:***@host/"},
      {"no url here: user:pass@host", "no url here: user:pass@host"},
      {"cut at the end https://u:p@", "cut at the end https://u:***@"},
      {"quoted 'https://u:p@h' then text", "quoted 'https://u:***@h' then text"},
      {"://u:p@h", "://u:***@h"},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(redactUrlPasswordsInText(line), expected);
}

TEST(UrlUtils, AnAddressIsShownWithoutItsUserInfo) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://accounts.example:443@127.0.0.1:18080/", "http://127.0.0.1:18080/"},
      {"https://bank.example@evil.example/login", "https://evil.example/login"},
      {"https://u:p@ss@host/", "https://host/"},
      {"https://host/path@not-userinfo?q=a@b#c@d", "https://host/path@not-userinfo?q=a@b#c@d"},
      {"https://host:8443/", "https://host:8443/"},
      {"https://@host/", "https://host/"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"", ""},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(withoutUserInfo(url), shown) << url;
}

}  // namespace
}  // namespace quill
