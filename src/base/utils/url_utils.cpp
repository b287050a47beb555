#include "base/utils/url_utils.h"

#include <gio/gio.h>
#include <glib.h>
#include <re2/re2.h>

#include <cstdlib>
#include <memory>

#include "base/utils/debug_log.h"
#include "base/utils/text.h"

namespace quill {
namespace {

// ECMAScript's \s written out: RE2's \s is ASCII only.
#define QUILL_ECMA_SPACE                                                               \
  "\\t\\n\\x0B\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}" \
  "\\x{205F}\\x{3000}\\x{FEFF}"

const RE2& compiled(const char* pattern) {
  // RE2 matches in linear time without recursion, so pasted text of any length is safe.
  auto* regex = new RE2(pattern);
  if (!regex->ok()) debugLog(std::string("[Url] pattern failed to compile: ") + regex->error());
  return *regex;
}

const RE2& domainNameRegex() {
  static const RE2& regex = compiled(
      R"(^[-a-zA-Z0-9@:%._\+~#=]{1,256}\.[a-zA-Z0-9()]{1,6}\b([-a-zA-Z0-9()@:%_\+.~#?&//=]*)$)");
  return regex;
}
const RE2& httpUrlRegex() {
  static const RE2& regex = compiled(
      R"(^(?i:https?):\/\/(www\.)?[-a-zA-Z0-9@:%._\+~#=]{1,256}(?::\d{2,5})?(?:[\/?#][^)" QUILL_ECMA_SPACE
      R"(]*)?$)");
  return regex;
}
const RE2& hostAndPortOnlyRegex() {
  static const RE2& regex = compiled(R"(^[-a-zA-Z0-9@:%._\+~#=]{1,256}:\d+$)");
  return regex;
}
// A host and port anywhere in the text (the scheme to add), unlike hostAndPortOnlyRegex().
const RE2& hostAndPortRegex() {
  static const RE2& regex = compiled(R"(\b[a-z0-9.-]+:\d{2,5}\b)");
  return regex;
}
const RE2& localhostRegex() {
  static const RE2& regex =
      compiled(R"(^(?i:localhost)(?::\d{1,5})?(?:[/?#][^)" QUILL_ECMA_SPACE R"(]*)?$)");
  return regex;
}
const RE2& ipv6LiteralRegex() {
  static const RE2& regex = compiled(
      R"(^\[[0-9a-fA-F]*:[0-9a-fA-F:.]*\](?::\d{1,5})?(?:[/?#][^)" QUILL_ECMA_SPACE R"(]*)?$)");
  return regex;
}
const RE2& localNameRegex() {
  static const RE2& regex = compiled(R"(\.(local|lan|home|internal|intranet)\b)");
  return regex;
}

bool matches(const RE2& regex, std::string_view text) {
  return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), regex);
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(from, start)) != std::string_view::npos;) {
    result.append(text.substr(start, found - start)).append(to);
    start = found + from.size();
  }
  result.append(text.substr(start));
  return result;
}

std::string formEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      encoded.push_back('+');
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 0xF]);
    }
  }
  return encoded;
}

void removeLastSegment(std::string& output) {
  const std::size_t slash = output.rfind('/');
  output.erase(slash == std::string::npos ? 0 : slash);
}

// RFC 3986, section 5.2.4.
std::string removeDotSegments(std::string_view input) {
  std::string output;
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./") || input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      removeLastSegment(output);
    } else if (input == "/..") {
      input = "/";
      removeLastSegment(output);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const std::size_t next = input.find('/', input.front() == '/' ? 1 : 0);
      const std::size_t length = next == std::string_view::npos ? input.size() : next;
      output.append(input.substr(0, length));
      input.remove_prefix(length);
    }
  }
  return output;
}

// Lower case as far as the address tests can see it. The tests look only at ASCII letters,
// digits, "." and " ", so besides ASCII only the two characters whose lower case contains an
// ASCII letter matter: the Kelvin sign and the dotted capital I. Much faster than full Unicode
// case mapping on pasted text.
std::string lowerForAddressTests(std::string_view text) {
  std::string lowered(text);
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    const char c = lowered[i];
    if (c >= 'A' && c <= 'Z') {
      lowered[i] = static_cast<char>(c - 'A' + 'a');
    } else if (static_cast<unsigned char>(c) < 0x80) {
      continue;
    } else if (lowered.compare(i, 3, "\xE2\x84\xAA") == 0) {  // U+212A KELVIN SIGN
      lowered.replace(i, 3, "k");
    } else if (lowered.compare(i, 2, "\xC4\xB0") == 0) {  // U+0130: "i" + U+0307
      lowered.replace(i, 2, "i\xCC\x87");
      i += 2;
    }
  }
  return lowered;
}

int defaultPortOf(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return -1;
}

bool isIpv6Address(std::string_view text) {
  const std::string literal(text);
  GInetAddress* address = g_inet_address_new_from_string(literal.c_str());
  const bool ipv6 = address && g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV6;
  if (address) g_object_unref(address);
  return ipv6;
}

struct AuthorityParts {
  std::string_view beforeHost;  // scheme, "://" and user information
  std::string_view host;        // brackets included
  std::string_view afterHost;   // ":port", path, query, fragment
};

AuthorityParts splitAtHost(std::string_view text) {
  std::size_t hostStart = startsWithScheme(text) ? text.find("://") + 3 : 0;
  const std::size_t authorityEnd = std::min(text.find_first_of("/?#", hostStart), text.size());
  const std::size_t at = text.substr(0, authorityEnd).rfind('@');
  if (at != std::string_view::npos && at >= hostStart) hostStart = at + 1;
  std::size_t hostEnd = authorityEnd;
  if (text.substr(hostStart).starts_with('[')) {
    const std::size_t close = text.find(']', hostStart);
    hostEnd = close == std::string_view::npos || close > authorityEnd ? authorityEnd : close + 1;
  } else {
    hostEnd = std::min(text.find(':', hostStart), authorityEnd);
  }
  return {text.substr(0, hostStart), text.substr(hostStart, hostEnd - hostStart),
          text.substr(hostEnd)};
}

// What the patterns let through but no address can be: a bracketed literal that is not an
// IPv6 address ("[1::2::3]"), a port past 65535 ("localhost:99999").
bool hasPossibleHostAndPort(std::string_view text) {
  const AuthorityParts parts = splitAtHost(text);
  if (parts.host.starts_with('[') &&
      (!parts.host.ends_with(']') || !isIpv6Address(parts.host.substr(1, parts.host.size() - 2))))
    return false;
  if (!parts.afterHost.starts_with(':')) return true;
  const std::string_view port = parts.afterHost.substr(1, parts.afterHost.find_first_of("/?#") - 1);
  if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return true;
  return port.size() <= 5 && std::atoi(std::string(port).c_str()) <= 65535;
}

// The text with an internationalised host in its ASCII (punycode) form, which the patterns
// know; nothing when the host is ASCII already or no valid name.
std::optional<std::string> withAsciiHost(std::string_view text) {
  const AuthorityParts parts = splitAtHost(text);
  const std::string host(parts.host);
  if (host.empty() || g_str_is_ascii(host.c_str())) return std::nullopt;
  gchar* ascii = g_hostname_to_ascii(host.c_str());
  if (!ascii) return std::nullopt;
  std::string converted = std::string(parts.beforeHost) + ascii + std::string(parts.afterHost);
  g_free(ascii);
  return converted;
}

UrlMatchKind matchAddressPatterns(std::string_view trimmed) {
  if (matches(domainNameRegex(), trimmed)) return UrlMatchKind::domainName;
  if (matches(httpUrlRegex(), trimmed)) return UrlMatchKind::httpUrl;
  if (matches(hostAndPortOnlyRegex(), trimmed)) return UrlMatchKind::hostAndPortOnly;
  if (matches(localhostRegex(), trimmed)) return UrlMatchKind::localhost;
  if (matches(ipv6LiteralRegex(), trimmed)) return UrlMatchKind::ipv6Literal;
  return UrlMatchKind::none;
}

}  // namespace

std::optional<ParsedUri> parseUri(std::string_view text) {
  if (contains(text, std::string_view("\0", 1))) return std::nullopt;
  const std::string input(text);
  gchar* scheme = nullptr;
  gchar* userinfo = nullptr;
  gchar* host = nullptr;
  gchar* path = nullptr;
  gchar* query = nullptr;
  gint port = -1;
  // Keep escapes as written: decoding "%26" in a query would change its parameters.
  if (!g_uri_split(input.c_str(), G_URI_FLAGS_ENCODED, &scheme, &userinfo, &host, &port, &path,
                   &query, nullptr, nullptr)) {
    return std::nullopt;
  }
  ParsedUri uri;
  uri.scheme = scheme ? toLowerAscii(scheme) : "";
  if (userinfo) uri.userinfo = std::string(userinfo);
  uri.host = host ? toLowerUnicode(host) : "";
  uri.hasAuthority = host != nullptr;
  uri.port = port == defaultPortOf(uri.scheme) ? -1 : port;
  uri.path = path ? std::string(path) : "";
  if (!uri.host.empty()) uri.path = removeDotSegments(uri.path);
  if (query) uri.query = std::string(query);
  g_free(scheme);
  g_free(userinfo);
  g_free(host);
  g_free(path);
  g_free(query);
  return uri;
}

std::vector<std::pair<std::string, std::string>> queryParameters(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> parameters;
  if (query.empty()) return parameters;
  GUriParamsIter iter;
  g_uri_params_iter_init(&iter, query.data(), static_cast<gssize>(query.size()), "&",
                         G_URI_PARAMS_WWW_FORM);
  gchar* key = nullptr;
  gchar* value = nullptr;
  // A malformed escape ends the list: what came before it still counts.
  while (g_uri_params_iter_next(&iter, &key, &value, nullptr)) {
    if (!key) break;
    parameters.emplace_back(key, value ? value : "");
    g_free(key);
    g_free(value);
  }
  return parameters;
}

UrlClassification classifyInput(std::string_view text) {
  const std::string_view trimmed = trimWhitespace(text);
  if (trimmed.empty()) return {false, UrlMatchKind::none};
  UrlMatchKind kind = matchAddressPatterns(trimmed);
  if (kind == UrlMatchKind::none) {
    if (const std::optional<std::string> ascii = withAsciiHost(trimmed))
      kind = matchAddressPatterns(*ascii);
  }
  if (kind != UrlMatchKind::none)
    return hasPossibleHostAndPort(trimmed) ? UrlClassification{true, kind}
                                           : UrlClassification{false, UrlMatchKind::none};
  // Last: the only test that asks the file system.
  if (localFileUrl(trimmed)) return {true, UrlMatchKind::localFile};
  return {false, UrlMatchKind::none};
}

std::optional<std::string> localFileUrl(std::string_view text) {
  const std::string_view trimmed = trimWhitespace(text);
  if (trimmed.size() > 7 && toLowerAscii(trimmed.substr(0, 7)) == "file://")
    return std::string(trimmed);
  std::string path;
  if (trimmed.starts_with("/")) {
    path = trimmed;
  } else if (trimmed.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    path = std::string(home && *home ? home : g_get_home_dir()) + std::string(trimmed.substr(1));
  } else {
    return std::nullopt;
  }
  // A path longer than the system takes cannot name a file; pasted text often is one.
  if (path.size() >= 4096 || contains(path, std::string_view("\0", 1)) ||
      !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
    return std::nullopt;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return std::nullopt;
  std::string result(uri);
  g_free(uri);
  return result;
}

// ^[a-zA-Z][a-zA-Z0-9+.-]*:// by hand: it stops at the first character that cannot belong.
bool startsWithScheme(std::string_view text) {
  if (text.empty() || !g_ascii_isalpha(text.front())) return false;
  std::size_t end = 1;
  while (end < text.size() &&
         (g_ascii_isalnum(text[end]) || text[end] == '+' || text[end] == '.' || text[end] == '-')) {
    ++end;
  }
  return text.substr(end).starts_with("://");
}

std::string normalizeUrl(std::string_view text) {
  const std::string_view trimmed = trimWhitespace(text);
  if (trimmed.empty()) return {};
  if (startsWithScheme(trimmed)) return std::string(trimmed);
  if (auto file = localFileUrl(trimmed)) return *file;
  // This machine speaks plain http unless told otherwise, whatever the path looks like.
  if (matches(localhostRegex(), trimmed) || matches(ipv6LiteralRegex(), trimmed))
    return "http://" + std::string(trimmed);
  const std::string lowered = lowerForAddressTests(trimmed);
  // Without a colon the host-and-port pattern cannot match; skip its scan of pasted text.
  const bool hostWithPort = contains(lowered, ":") && matches(hostAndPortRegex(), lowered);
  const bool singleWord = !contains(lowered, ".") && !contains(lowered, " ");
  const bool localName = matches(localNameRegex(), lowered);
  const char* scheme = hostWithPort || singleWord || localName ? "http://" : "https://";
  return scheme + std::string(trimmed);
}

std::string buildSearchUrl(std::string_view query, std::string_view searchTemplate) {
  const std::string_view tmpl = trimWhitespace(searchTemplate);
  const std::string encoded = formEncode(query);
  if (contains(tmpl, "%s")) return replaceAll(tmpl, "%s", encoded);
  return std::string(tmpl) + (contains(tmpl, "?") ? "&query=" : "?query=") + encoded;
}

bool isSearchUrl(std::string_view url, std::string_view searchTemplate) {
  const std::string_view trimmedUrl = trimWhitespace(url);
  const std::string_view tmpl = trimWhitespace(searchTemplate);
  if (trimmedUrl.empty() || tmpl.empty()) return false;

  const bool hasPlaceholder = contains(tmpl, "%s");
  std::optional<std::string> queryKey;
  std::optional<ParsedUri> templateUri =
      parseUri(hasPlaceholder ? replaceAll(tmpl, "%s", "__QUERY__") : std::string(tmpl));
  if (hasPlaceholder && templateUri && templateUri->query) {
    for (const auto& [key, value] : queryParameters(*templateUri->query)) {
      if (contains(value, "__QUERY__")) {
        queryKey = key;
        break;
      }
    }
  }

  const std::optional<ParsedUri> urlUri = parseUri(trimmedUrl);
  if (templateUri && urlUri) {
    if (!templateUri->host.empty() && templateUri->host != urlUri->host) return false;
    if (!templateUri->path.empty() && templateUri->path != urlUri->path) return false;
    const std::string key = queryKey.value_or("query");
    if (!key.empty() && urlUri->query) {
      for (const auto& parameter : queryParameters(*urlUri->query)) {
        if (parameter.first == key) return true;
      }
    }
  }

  if (!hasPlaceholder) {
    const std::string prefix = std::string(tmpl) + (contains(tmpl, "?") ? "&query=" : "?query=");
    return trimmedUrl.starts_with(prefix);
  }
  const std::size_t first = tmpl.find("%s");
  const std::string_view prefix = tmpl.substr(0, first);
  const std::string_view suffix = tmpl.substr(first + 2);
  return trimmedUrl.starts_with(prefix) && trimmedUrl.ends_with(suffix);
}

bool matchesSubmittedUrl(std::string_view reported, std::string_view submitted) {
  if (reported == submitted) return true;
  const auto a = parseUri(reported);
  const auto b = parseUri(submitted);
  if (!a || !b || a->scheme.empty() || b->scheme.empty() || a->host.empty() || b->host.empty())
    return false;
  return a->scheme == b->scheme && a->host == b->host && effectivePort(*a) == effectivePort(*b) &&
         normalizePath(a->path) == normalizePath(b->path) &&
         a->query.value_or("") == b->query.value_or("");
}

std::string normalizePath(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

std::string formatUriWithoutFragment(const ParsedUri& uri) {
  std::string text;
  if (!uri.scheme.empty()) text += uri.scheme + ":";
  if (uri.hasAuthority) {
    text += "//";
    if (uri.userinfo) {
      const std::size_t colon = uri.userinfo->find(':');
      text += colon == std::string::npos ? *uri.userinfo : uri.userinfo->substr(0, colon) + ":***";
      text += "@";
    }
    text += uri.host.find(':') != std::string::npos ? "[" + uri.host + "]" : uri.host;
    if (uri.port >= 0) text += ":" + std::to_string(uri.port);
  }
  text += uri.path;
  if (uri.query) text += "?" + *uri.query;
  return text;
}

bool isOpenableByPage(std::string_view url) {
  return url == "about:blank" || isWebPageUrl(url);
}

bool isWebPageUrl(std::string_view url) {
  const std::optional<ParsedUri> uri = parseUri(url);
  if (!uri || uri->host.empty()) return false;
  const std::string scheme = toLowerAscii(uri->scheme);
  return scheme == "http" || scheme == "https";
}

bool isInternalAddress(std::string_view url) {
  const std::string_view text = trimWhitespace(url);
  constexpr std::string_view kScheme = "about:";
  if (text.size() < kScheme.size() || toLowerAscii(text.substr(0, kScheme.size())) != kScheme)
    return false;
  return toLowerAscii(text) != "about:blank";
}

std::string redactUrlPassword(std::string_view url) {
  // scheme://user:password@host...: only the authority, before any path, query or fragment.
  const std::size_t authorityStart = url.find("://");
  if (authorityStart == std::string_view::npos) return std::string(url);
  const std::size_t start = authorityStart + 3;
  const std::size_t authorityEnd = std::min(url.find_first_of("/?#", start), url.size());
  const std::size_t at = url.rfind('@', authorityEnd - 1);
  if (at == std::string_view::npos || at < start) return std::string(url);
  const std::size_t colon = url.find(':', start);
  if (colon == std::string_view::npos || colon > at) return std::string(url);
  return std::string(url.substr(0, colon + 1)) + "***" + std::string(url.substr(at));
}

std::string withoutUserInfo(std::string_view url) {
  const std::size_t authorityStart = url.find("://");
  if (authorityStart == std::string_view::npos) return std::string(url);
  const std::size_t start = authorityStart + 3;
  const std::size_t authorityEnd = std::min(url.find_first_of("/?#", start), url.size());
  const std::size_t at = url.substr(start, authorityEnd - start).rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

std::string redactUrlPasswordsInText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t marker = text.find("://"); marker != std::string_view::npos;
       marker = text.find("://", marker)) {
    const std::size_t start = marker + 3;
    const std::size_t end = std::min(text.find_first_of("/?# \t\r\n\"'<>", start), text.size());
    const std::string_view authority = text.substr(start, end - start);
    const std::size_t at = authority.rfind('@');
    const std::size_t colon = authority.find(':');
    if (at != std::string_view::npos && colon < at) {
      result.append(text.substr(copied, start + colon + 1 - copied));
      result += "***";
      copied = start + at;
    }
    marker = end;
  }
  result.append(text.substr(copied));
  return result;
}

std::int64_t effectivePort(const ParsedUri& uri) {
  if (uri.port >= 0) return uri.port;
  return uri.scheme == "https" ? 443 : 80;
}

}  // namespace quill
