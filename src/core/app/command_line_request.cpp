#include "core/app/command_line_request.h"

#include <glib.h>
#include <glib/gi18n.h>

#include <charconv>
#include <filesystem>

#include "base/utils/debug_log.h"
#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "base/utils/url_utils.h"
#include "core/tiles/tile_info.h"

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

// The local file a file:// URL names; nothing for a URL GLib cannot read as one.
std::optional<std::filesystem::path> localPathOfFileUrl(const std::string& url) {
  gchar* path = g_filename_from_uri(url.c_str(), nullptr, nullptr);
  if (!path) return std::nullopt;
  std::filesystem::path result(path);
  g_free(path);
  return result;
}

// What makes an existing path unfit for a tile, or nothing: a device, a FIFO or a socket would
// be read as an endless or blocking download. Directories show their listing; a missing file
// gets the tile's error page, and so does a path that cannot be examined (its status is "none").
std::optional<std::string> unopenableKindOf(const std::filesystem::path& path) {
  std::error_code cannotExamine;
  switch (std::filesystem::status(path, cannotExamine).type()) {
    case std::filesystem::file_type::character:
      return N_("a character device");
    case std::filesystem::file_type::block:
      return N_("a block device");
    case std::filesystem::file_type::fifo:
      return N_("a named pipe");
    case std::filesystem::file_type::socket:
      return N_("a socket");
    case std::filesystem::file_type::unknown:
      return N_("of a kind no tile can show");
    default:
      return std::nullopt;
  }
}

std::optional<std::string> unopenableKindOfUrl(const std::string& url) {
  if (toLowerAscii(std::string_view(url).substr(0, 5)) != "file:") return std::nullopt;
  const std::optional<std::filesystem::path> path = localPathOfFileUrl(url);
  return path ? unopenableKindOf(*path) : std::nullopt;
}

// The message for a local file no tile can show, also logged: the launch's standard error may be
// a terminal nobody reads.
std::optional<std::string> refusalOfLocalFile(const std::string& argument, const std::string& url) {
  const std::optional<std::string> kind = unopenableKindOfUrl(url);
  if (!kind) return std::nullopt;
  const char* refusal =
      N_("Not opened: \"%s\" is %s; Quill Browser opens regular files and directories.");
  const std::string shown = truncatedUtf8(argument, 200);
  debugLog("[CommandLine] " + textWith(refusal, shown, *kind));
  return textWith(_(refusal), shown, _(kind->c_str()));
}

std::string profileList(const AppConfig& config) {
  std::string list;
  for (const ProfileConfig& profile : config.profiles) {
    if (!list.empty()) list += ", ";
    list += std::to_string(profile.id) + " (" + profile.label + ")";
  }
  return list;
}

std::optional<std::int64_t> profileWithId(std::string_view text, const AppConfig& config) {
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  for (const ProfileConfig& profile : config.profiles)
    if (profile.id == id) return id;
  return std::nullopt;
}

// Labels compare as the user sees them: "work" names "Work", in any script GLib can fold.
std::string foldedCase(std::string_view text) {
  gchar* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
  std::string result(folded);
  g_free(folded);
  return result;
}

// The profiles whose label is the text.
std::vector<std::int64_t> profilesLabelled(std::string_view text, const AppConfig& config) {
  std::vector<std::int64_t> ids;
  if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return ids;
  const std::string wanted = foldedCase(text);
  for (const ProfileConfig& profile : config.profiles)
    if (foldedCase(trimWhitespace(profile.label)) == wanted) ids.push_back(profile.id);
  return ids;
}

}  // namespace

ProfileChoice chooseProfile(std::string_view written, const AppConfig& config) {
  const std::string_view text = trimWhitespace(written);
  // An id is read first: a profile labelled "2" cannot take the place of the profile 2.
  if (const std::optional<std::int64_t> id = profileWithId(text, config)) return {id, {}};
  const std::vector<std::int64_t> labelled = profilesLabelled(text, config);
  if (labelled.size() == 1) return {labelled.front(), {}};
  const std::string shown = truncatedUtf8(written, 200);
  if (labelled.empty())
    return {std::nullopt, textWith(_("Unknown profile \"%s\"; the profiles are %s."), shown,
                                   profileList(config))};
  return {std::nullopt,
          textWith(_("Several profiles are labelled \"%s\"; give the ID of one of %s."), shown,
                   profileList(config))};
}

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
  request.inPrivateProfile = arguments.privateProfile;
  if (arguments.profile && !arguments.privateProfile) {
    ProfileChoice choice = chooseProfile(*arguments.profile, config);
    request.profileId = choice.profileId;
    if (!request.profileId) {
      request.errors.push_back(std::move(choice.error));
      request.exitStatus = kUnknownProfile;
      return request;
    }
  }
  for (const std::string& argument : arguments.addresses) {
    if (trimWhitespace(argument).empty()) continue;
    std::optional<std::string> url =
        commandLineUrl(argument, arguments.workingDirectory, config.search.url);
    std::optional<std::string> refusal =
        url ? refusalOfLocalFile(argument, *url)
            : textWith(_("Not opened: \"%s\". Quill Browser opens http, https and file addresses "
                         "and about:blank."),
                       truncatedUtf8(argument, 200));
    if (!refusal) {
      request.urls.push_back(std::move(*url));
      continue;
    }
    request.errors.push_back(std::move(*refusal));
    request.exitStatus = kRefusedAddress;
  }
  if (request.inPrivateProfile && request.urls.empty() && request.errors.empty())
    request.urls.push_back(kBlankUrl);
  return request;
}

}  // namespace quill
