#include "core/downloads/download_policy.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/utils/text.h"
#include "base/utils/url_utils.h"
#include "core/downloads/download_file_name.h"

namespace quill {
namespace {

// Files a double click runs rather than shows, on Linux and on the systems whose files
// people pass on. A bare ".bin" is any binary data: what its content is decides once it is
// saved (see ProgramContent).
constexpr std::string_view kCodeExtensions[] = {
    ".desktop", ".sh",       ".bash",       ".zsh",         ".csh",     ".ksh",   ".fish",
    ".run",     ".appimage", ".flatpakref", ".flatpakrepo", ".snap",    ".deb",   ".rpm",
    ".jar",     ".py",       ".pl",         ".rb",          ".php",     ".exe",   ".msi",
    ".bat",     ".cmd",      ".com",        ".scr",         ".ps1",     ".vbs",   ".vbe",
    ".js",      ".jse",      ".wsf",        ".hta",         ".lnk",     ".reg",   ".cpl",
    ".command", ".app",      ".pkg",        ".dmg",         ".service", ".kdelnk"};

// Compared whole with what essence() returns, so entries must be lower case and without
// parameters.
constexpr std::string_view kCodeMimeTypes[] = {
    "application/x-executable",        "application/x-sharedlib",
    "application/x-pie-executable",    "application/x-shellscript",
    "application/x-desktop",           "application/x-msdownload",
    "application/x-ms-dos-executable", "application/vnd.microsoft.portable-executable",
    "application/java-archive"};

// Page types only matter when they come from another origin than the page that started the
// download; see downloadQuestion().
constexpr std::string_view kPageExtensions[] = {".html", ".htm",   ".xhtml", ".shtml",
                                                ".svg",  ".mhtml", ".mht"};

constexpr std::string_view kPageMimeTypes[] = {"text/html", "application/xhtml+xml",
                                               "image/svg+xml"};

// Takes the array by reference so that its length N is deduced. The match is exact, with no
// folding of case, so callers pass lower-cased text.
template <std::size_t N>
bool contains(const std::string_view (&list)[N], std::string_view value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// Only the last extension counts for what opens a file: "x.tar.gz" is a ".gz".
std::string lastExtension(const std::string& name) {
  const std::string extension = fileNameExtension(name);
  // For ".tar.gz" the last dot is at 4, which leaves ".gz"; a name without an extension stays ""
  // and matches no list.
  const std::size_t dot = extension.rfind('.');
  return dot == std::string::npos ? extension : extension.substr(dot);
}

std::string essence(const std::string& mimeType) {
  const std::string lower = toLowerAscii(mimeType);
  // Drops parameters such as a charset: "Text/HTML; charset=utf-8" becomes "text/html". Without a
  // semicolon find() gives npos and the whole text is kept.
  return std::string(trimWhitespace(lower.substr(0, lower.find(';'))));
}

}  // namespace

bool sameOrigin(const std::string& a, const std::string& b) {
  // A blob: URL belongs to the origin written inside it.
  auto inner = [](const std::string& url) {
    return url.rfind("blob:", 0) == 0 ? std::string_view(url).substr(5) : std::string_view(url);
  };
  const auto first = parseUri(inner(a));
  const auto second = parseUri(inner(b));
  // Without an authority there is no origin to compare, so two identical data: URLs still count as
  // different.
  if (!first || !second || !first->hasAuthority || !second->hasAuthority) return false;
  return first->scheme == second->scheme && first->host == second->host &&
         effectivePort(*first) == effectivePort(*second);
}

DownloadQuestion downloadQuestion(const DownloadFacts& facts) {
  const std::string extension = lastExtension(facts.fileName);
  const std::string type = essence(facts.mimeType);
  // Tested first and whatever the gesture: a click on a link does not show that the user expected
  // a program. When several reasons apply, this is the one given.
  if (contains(kCodeExtensions, extension) || contains(kCodeMimeTypes, type))
    return DownloadQuestion::runsCode;
  const bool page = contains(kPageExtensions, extension) || contains(kPageMimeTypes, type);
  // An empty pageUrl means there is no page to differ from, so only the gesture test below
  // remains. Example: a clicked "a.html" is saved without a question when it comes from the page's
  // own origin, and with one when it comes from another.
  if (page && !facts.pageUrl.empty() && !sameOrigin(facts.url, facts.pageUrl))
    return DownloadQuestion::pageFromOtherSite;
  if (!facts.userGesture) return DownloadQuestion::withoutUserAction;
  return DownloadQuestion::none;
}

}  // namespace quill
