#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill {

// Which address shape an input matched, tried in this order.
enum class UrlMatchKind {
  none,
  // A name with a dot and then a label of up to six characters (a top-level domain or a part of
  // an IPv4 address), then an optional port and path: "example.com", "192.168.1.10:8080",
  // "printer.lan/status".
  domainName,
  // An http:// or https:// URL without spaces: "http://localhost:3000".
  httpUrl,
  // A name and a port and nothing else: "localhost:3000".
  hostAndPortOnly,
  // This machine by name, with an optional port and path: "localhost", "localhost:8477/a.html".
  localhost,
  // A bracketed IPv6 literal with an optional port and path: "[::1]:8080/".
  ipv6Literal,
  // A file:// URL, or an absolute or "~/" path of a file that exists. Only what the user types
  // is classified: pages cannot open local files.
  localFile,
};

struct UrlClassification {
  bool isUrl = false;
  UrlMatchKind matchKind = UrlMatchKind::none;
  bool operator==(const UrlClassification&) const = default;
};

// A URI split into its parts. Scheme and host are lower-cased, a port equal to the scheme's
// default is dropped and dot segments are removed; path and query stay percent-encoded.
struct ParsedUri {
  std::string scheme;
  std::optional<std::string> userinfo;
  std::string host;
  bool hasAuthority = false;  // "//" was written
  int port = -1;              // -1: none written
  std::string path;
  std::optional<std::string> query;  // without "?"
};

std::optional<ParsedUri> parseUri(std::string_view text);
// The URI as text again, with its normalisation, without a fragment, and with the password of
// its user information masked as "***".
std::string formatUriWithoutFragment(const ParsedUri& uri);
// Decoded query parameters in order of appearance ("+" is a space).
std::vector<std::pair<std::string, std::string>> queryParameters(std::string_view query);

// Address or search? Any length of text is classified in linear time.
UrlClassification classifyInput(std::string_view text);
// True when the text already begins with a scheme and "://".
bool startsWithScheme(std::string_view text);
// A loadable URL for text that classified as an address (empty for empty input).
std::string normalizeUrl(std::string_view text);
// The file:// URL of typed text that names a local file: a file:// URL as it is, or an
// absolute or "~/" path of an existing file, made a URL. Nothing for anything else.
std::optional<std::string> localFileUrl(std::string_view text);
std::string buildSearchUrl(std::string_view query, std::string_view searchTemplate);
// Whether the URL is a result page of the search engine of the template.
bool isSearchUrl(std::string_view url, std::string_view searchTemplate);
// Whether the URL a web view reports is the one the user submitted.
bool matchesSubmittedUrl(std::string_view reported, std::string_view submitted);
std::string normalizePath(std::string_view path);
std::int64_t effectivePort(const ParsedUri& uri);
// Whether the URL is a web page's: http or https, with a host.
bool isWebPageUrl(std::string_view url);
// Whether a page may open the URL in a new tile: web pages and about:blank, never local files,
// scripts or inline documents. The app decides a page's new tile by it; the host refuses by it
// too, before a request crosses the channel, as the defence in depth.
bool isOpenableByPage(std::string_view url);
// Whether the URL names a page of the browser's own (an "about:" page other than about:blank):
// such a page has no address a user could return to, so it is kept in no file.
bool isInternalAddress(std::string_view url);
// The URL with the password of its user information replaced by "***", for log lines.
std::string redactUrlPassword(std::string_view url);
// The URL without its user information ("user:pw@"), as an address is shown: what comes before
// an "@" could pass for the host ("https://bank.example@evil.example/").
std::string withoutUserInfo(std::string_view url);
// Every URL password in a line of text replaced by "***", in one pass over the text.
std::string redactUrlPasswordsInText(std::string_view text);

}  // namespace quill
