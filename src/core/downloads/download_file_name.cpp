/*
 * Turns the name or URL that comes with a download into a name that can be created in a folder.
 * Sanitizing replaces characters first, then trims the ends, then cuts to length, and trims again
 * because the cut can leave a new trailing dot or space. The cut and the numbering share one idea
 * of an extension, so both keep "x.tar.gz" as stem "x" plus ".tar.gz".
 */
#include "core/downloads/download_file_name.h"

#include <glib.h>

#include <array>

#include "base/utils/text.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

// An extension longer than this is treated as part of the name when the name must be cut.
constexpr std::size_t kMaxKeptExtensionBytes = 24;

bool isUnsafeCharacter(gunichar c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // C0, DEL, C1
  if (c == '/' || c == '\\') return true;
  // Bidirectional embeddings, overrides and isolates: "evil\u202Etxt.exe" shows as "exe.txt".
  if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return true;
  return c == 0x200E || c == 0x200F || c == 0x061C || c == 0xFEFF;
}

std::string validUtf8(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

// At most `maxBytes` bytes, cut before a character that would not fit whole.
std::string cutAtCharacter(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // text[end] is the first byte dropped, so a continuation byte there means a split character.
  // "aé" is 61 C3 A9: with maxBytes 2, end moves from A9 back to C3 and "a" is left.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

bool isTrimmedAtEnd(char c) {
  return c == '.' || c == ' ';
}

}  // namespace

std::string fileNameExtension(std::string_view name) {
  static constexpr std::array<std::string_view, 5> kCompound = {".tar.gz", ".tar.bz2", ".tar.xz",
                                                                ".tar.zst", ".tar.lz"};
  const std::string lower = toLowerAscii(name);
  for (std::string_view compound : kCompound) {
    // The name must be longer than the compound: ".tar.gz" alone falls through to the last dot and
    // gives ".gz".
    if (lower.size() > compound.size() && lower.ends_with(compound)) return std::string(compound);
  }
  const std::size_t dot = lower.rfind('.');
  // No extension for "README", ".profile" or "notes.".
  if (dot == std::string::npos || dot == 0 || dot + 1 == lower.size()) return "";
  return lower.substr(dot);
}

std::string sanitizeDownloadFileName(std::string_view suggested) {
  const std::string valid = validUtf8(suggested);
  std::string cleaned;
  for (const gchar* p = valid.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (isUnsafeCharacter(c)) {
      cleaned.push_back('_');
      continue;
    }
    cleaned.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
  }
  std::string name(trimWhitespace(cleaned));
  // A leading dot hides the file (and "." or ".." name no file at all).
  const std::size_t firstVisible = name.find_first_not_of(". ");
  name.erase(0, firstVisible == std::string::npos ? name.size() : firstVisible);
  while (!name.empty() && isTrimmedAtEnd(name.back())) name.pop_back();
  if (name.size() > kMaxDownloadFileNameBytes) {
    const std::string extension = fileNameExtension(name);
    // An overlong extension counts as 0 bytes kept, so the cut may go through it.
    const std::size_t kept = extension.size() <= kMaxKeptExtensionBytes ? extension.size() : 0;
    // A 300-byte name ending in ".pdf" keeps 4 bytes, so its stem is cut to 196.
    std::string stem = cutAtCharacter(std::string_view(name).substr(0, name.size() - kept),
                                      kMaxDownloadFileNameBytes - kept);
    while (!stem.empty() && isTrimmedAtEnd(stem.back())) stem.pop_back();
    // Taken from the name itself, because fileNameExtension returns lower case and only its length
    // is used.
    name = stem + name.substr(name.size() - kept);
  }
  if (name.empty() || name.find_first_not_of(". ") == std::string::npos)
    return kFallbackDownloadFileName;
  return name;
}

std::string fileNameFromUrl(std::string_view url) {
  const std::optional<ParsedUri> uri = parseUri(url);
  if (!uri || uri->scheme == "data" || uri->scheme == "blob") return "";
  const std::size_t slash = uri->path.rfind('/');
  const std::string segment = slash == std::string::npos ? uri->path : uri->path.substr(slash + 1);
  // Null for a malformed escape; the raw segment is used then. An escaped slash decodes to a real
  // one, so the result must still be sanitized before it names a file.
  gchar* decoded = g_uri_unescape_string(segment.c_str(), nullptr);
  std::string result = decoded ? decoded : segment;
  g_free(decoded);
  return result;
}

std::string numberedFileName(std::string_view name, int number) {
  if (number <= 0) return std::string(name);
  const std::size_t extensionBytes = fileNameExtension(name).size();
  const std::string_view stem = name.substr(0, name.size() - extensionBytes);
  return std::string(stem) + " (" + std::to_string(number) + ")" +
         std::string(name.substr(stem.size()));
}

}  // namespace quill
