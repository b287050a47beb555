#include "core/app/page_texts.h"

#include "base/utils/text.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

bool isLineSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Runs of ASCII white space as one space, so that a title written over several lines reads as
// one; the bytes of other characters are untouched.
std::string collapsedSpaces(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  bool inSpace = false;
  for (char c : text) {
    if (isLineSpace(c)) {
      if (!inSpace) result.push_back(' ');
      inSpace = true;
    } else {
      result.push_back(c);
      inSpace = false;
    }
  }
  return result;
}

// Looking at a megabyte-long title only to show its start would cost time on every change.
constexpr std::size_t kMaxInspectedBytes = 64 * 1024;

}  // namespace

std::string PageTexts::cleanTitle(std::string_view title) {
  const std::string_view inspected = title.substr(0, kMaxInspectedBytes);
  const std::string shown = displayableText(collapsedSpaces(inspected), kMaxTitleCodePoints);
  return std::string(trimWhitespace(shown));
}

std::string PageTexts::windowTitle(std::string_view pageTitle, std::string_view url) {
  std::string shown = cleanTitle(pageTitle);
  if (shown.empty() && url != "about:blank") shown = linkTarget(url);
  return shown.empty() ? kApplicationName : shown + " — " + kApplicationName;
}

std::string PageTexts::linkTarget(std::string_view url) {
  const std::string_view inspected = url.substr(0, kMaxInspectedBytes);
  return std::string(trimWhitespace(
      displayableText(collapsedSpaces(withoutUserInfo(inspected)), kMaxLinkCodePoints)));
}

}  // namespace quill
