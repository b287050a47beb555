/*
 * Turns the arguments of a launch into URLs to open, an optional profile and error lines with an
 * exit status. The profile is settled first, and an unknown one ends the request before an address
 * is looked at. Each address is then tried as text with a scheme, as a local path and last as
 * address-field input, and the first reading that fits decides. A refused address only adds an
 * error, so the others still open.
 */
#include "core/app/command_line_request.h"

#include <glib.h>

#include <charconv>
#include <filesystem>

#include "core/utils/text.h"
#include "core/utils/url_utils.h"

namespace quill {
namespace {

// The scheme the text begins with ("mailto" of "mailto:x"), lower-cased; nothing for text
// without one. "localhost:3000" and "example.com:8080/a" name a host and port, not a scheme.
std::optional<std::string> schemeOf(std::string_view text) {
  if (text.empty() || !g_ascii_isalpha(text.front())) return std::nullopt;
  std::size_t end = 1;
  while (end < text.size() &&
         (g_ascii_isalnum(text[end]) || text[end] == '+' || text[end] == '.' || text[end] == '-'))
    ++end;
  if (end == text.size() || text[end] != ':') return std::nullopt;
  // In "localhost:3000" the scan stops at the colon and a digit follows, so it is no scheme;
  // "mailto:x" passes. Text that startsWithScheme accepts skips this test.
  if (!startsWithScheme(text) && end + 1 < text.size() && g_ascii_isdigit(text[end + 1]))
    return std::nullopt;
  return toLowerAscii(text.substr(0, end));
}

// A path the user named: absolute, relative to the working directory by its form ("./a",
// "../a"), or any other text naming something that exists there.
std::optional<std::filesystem::path> localPathOf(std::string_view text,
                                                 const std::string& workingDirectory) {
  const std::filesystem::path written{std::string(text)};
  const bool pathForm = text.starts_with('/') || text.starts_with("./") ||
                        text.starts_with("../") || text == "." || text == "..";
  const std::filesystem::path absolute =
      written.is_absolute() ? written : std::filesystem::path(workingDirectory) / written;
  std::error_code error;
  // Text in path form counts even when nothing exists there, while a bare name such as "notes.txt"
  // must exist. The error_code overload keeps a failed lookup from throwing; it reads as not
  // existing.
  if (!pathForm && (workingDirectory.empty() || !std::filesystem::exists(absolute, error)))
    return std::nullopt;
  // Resolved by text alone: "../b" from "/home/a" gives "/home/b", without following symbolic
  // links.
  return absolute.lexically_normal();
}

std::string fileUrlOf(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return "file://" + path.string();
  std::string result(uri);
  g_free(uri);
  return result;
}

std::string profileList(const AppConfig& config) {
  std::string list;
  for (const ProfileConfig& profile : config.profiles) {
    if (!list.empty()) list += ", ";
    list += std::to_string(profile.id) + " (" + profile.label + ")";
  }
  return list;
}

std::optional<std::int64_t> knownProfileId(std::string_view text, const AppConfig& config) {
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The whole text must be one number in range: "2x", an empty text and an overflowing value all
  // give nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  for (const ProfileConfig& profile : config.profiles)
    if (profile.id == id) return id;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> commandLineUrl(std::string_view argument,
                                          const std::string& workingDirectory,
                                          std::string_view searchTemplate) {
  const std::string_view text = trimWhitespace(argument);
  if (const std::optional<std::string> scheme = schemeOf(text)) {
    if (*scheme == "http" || *scheme == "https" || *scheme == "file") return std::string(text);
    // Compared as a whole, since the scheme alone would also admit other about: pages.
    if (toLowerAscii(text) == "about:blank") return "about:blank";
    return std::nullopt;
  }
  // Comes before the classification, so that an existing "index.html" opens as a file instead of
  // being taken for a host or a search.
  if (const auto path = localPathOf(text, workingDirectory)) return fileUrlOf(*path);
  return classifyInput(text).isUrl ? normalizeUrl(text) : buildSearchUrl(text, searchTemplate);
}

CommandLineRequest CommandLineRequest::fromArguments(const CommandLineArguments& arguments,
                                                     const AppConfig& config) {
  CommandLineRequest request;
  if (arguments.profile) {
    request.profileId = knownProfileId(trimWhitespace(*arguments.profile), config);
    if (!request.profileId) {
      request.errors.push_back("Unknown profile ID \"" + *arguments.profile +
                               "\"; the profiles are " + profileList(config) + ".");
      request.exitStatus = kUnknownProfile;
      return request;
    }
  }
  for (const std::string& argument : arguments.addresses) {
    // Without this skip a blank argument would resolve to the working directory itself and open
    // it.
    if (trimWhitespace(argument).empty()) continue;
    if (auto url = commandLineUrl(argument, arguments.workingDirectory, config.search.url)) {
      request.urls.push_back(std::move(*url));
      continue;
    }
    request.errors.push_back("Not opened: \"" + truncatedUtf8(argument, 200) +
                             "\". Quill Browser opens http, https and file addresses and "
                             "about:blank.");
    request.exitStatus = kRefusedAddress;
  }
  return request;
}

}  // namespace quill
