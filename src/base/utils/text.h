#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quill {

// Removes leading and trailing Unicode white space, the byte-order mark included.
std::string_view trimWhitespace(std::string_view text);
// Number of Unicode code points; an invalid byte counts as one.
std::size_t codePointCount(std::string_view text);
// Unicode lower case (invalid UTF-8 is lower-cased as ASCII only).
std::string toLowerUnicode(std::string_view text);
std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);
// The text safe inside HTML text and double-quoted attributes: & < > " as entities.
std::string htmlEscaped(std::string_view text);
// The text cut to at most `maxBytes` on a character boundary and marked "…" when it was cut.
std::string truncatedUtf8(std::string_view text, std::size_t maxBytes);
// Text a page chose, made fit for a dialog or a log line: control characters (C0, DEL, C1) and
// bidirectional overrides removed, so it can neither forge lines nor reorder what surrounds it;
// invalid UTF-8 as U+FFFD; cut to at most `maxCodePoints` code points, the last being "…" when
// cut.
std::string displayableText(std::string_view text, std::size_t maxCodePoints);

}  // namespace quill
