#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quill {

// Room is left below the file system's 255 bytes for " (9999)" and the partial file's suffix.
inline constexpr std::size_t kMaxDownloadFileNameBytes = 200;
inline constexpr const char* kFallbackDownloadFileName = "download";

// A name a server or page suggested, made safe to create in the download folder: no path
// separators, no control or bidirectional-override characters (which could disguise the
// extension), no leading dots (hidden files) or trailing dots and spaces, valid UTF-8, and at
// most kMaxDownloadFileNameBytes bytes cut on a character boundary, keeping a short extension.
// An empty result becomes "download".
std::string sanitizeDownloadFileName(std::string_view suggested);

// The last path segment of a URL, percent-decoded; "" when there is none.
std::string fileNameFromUrl(std::string_view url);

// The name itself for 0, otherwise with " (n)" before its extension: "report (2).txt",
// "backup (1).tar.gz", "README (3)".
std::string numberedFileName(std::string_view name, int number);

// The extension with its dot, lower-cased ("" without one); compound ".tar.gz" kept whole.
std::string fileNameExtension(std::string_view name);

}  // namespace quill
