#include "base/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quill {
namespace {

bool isTrimmedSpace(char32_t c) {
  switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool isHiddenControl(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  // Bidirectional marks, embeddings, overrides and isolates.
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Decodes the code point starting at `pos`; sets `length` to its byte length (1 for an invalid
// byte, which decodes to U+FFFD).
char32_t decodeAt(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (extra == 0 || lead > 0xF4 || pos + extra >= text.size()) return 0xFFFD;
  char32_t value = lead & (0x3F >> extra);
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    value = (value << 6) | (next & 0x3F);
  }
  length = extra + 1;
  return value;
}

// Start of the code point that ends just before `end`.
std::size_t previousStart(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  const std::size_t lowest = end >= 4 ? end - 4 : 0;
  while (start > lowest && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t length = 0;
  decodeAt(text, start, length);
  return start + length == end ? start : end - 1;
}

}  // namespace

std::string_view trimWhitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length = 0;
    if (!isTrimmedSpace(decodeAt(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previousStart(text, end);
    std::size_t length = 0;
    if (!isTrimmedSpace(decodeAt(text, start, length)) || start + length != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string displayableText(std::string_view text, std::size_t maxCodePoints) {
  if (maxCodePoints == 0) return "";
  std::string kept;
  // Byte ends of the kept code points, to cut back on a character boundary.
  std::vector<std::size_t> ends;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 0;
    const char32_t c = decodeAt(text, pos, length);
    pos += length;
    if (isHiddenControl(c)) continue;
    if (ends.size() == maxCodePoints) {
      // One too many: keep one fewer than the limit, and the mark.
      kept.resize(maxCodePoints >= 2 ? ends[maxCodePoints - 2] : 0);
      return kept + "\u2026";
    }
    // Overlong forms, surrogates and values past Unicode would reach GTK as invalid UTF-8.
    const std::size_t shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if ((c == 0xFFFD && length == 1) || length != shortest || (c >= 0xD800 && c <= 0xDFFF) ||
        c > 0x10FFFF)
      kept += "\uFFFD";
    else
      kept += text.substr(pos - length, length);
    ends.push_back(kept.size());
  }
  return kept;
}

std::size_t codePointCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) {
    std::size_t length = 0;
    decodeAt(text, pos, length);
    pos += length;
  }
  return count;
}

std::string toLowerUnicode(std::string_view text) {
  if (!g_utf8_validate_len(text.data(), static_cast<gsize>(text.size()), nullptr))
    return toLowerAscii(text);
  std::unique_ptr<gchar, decltype(&g_free)> lowered(
      g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), &g_free);
  return lowered ? std::string(lowered.get()) : std::string();
}

std::string toLowerAscii(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return g_ascii_tolower(c); });
  return result;
}

std::string toUpperAscii(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return g_ascii_toupper(c); });
  return result;
}

std::string htmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string truncatedUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  static constexpr std::string_view kEllipsis = "\u2026";
  // The mark counts against the limit (callers size log lines and fields by it); a limit with no
  // room for it cuts without it.
  const bool marked = maxBytes >= kEllipsis.size();
  std::size_t end = marked ? maxBytes - kEllipsis.size() : maxBytes;
  // Back up over continuation bytes to the start of the character that did not fit.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  std::string cut(text.substr(0, end));
  return marked ? cut.append(kEllipsis) : cut;
}

}  // namespace quill
