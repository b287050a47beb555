#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quill {

// JSON that keeps the key order of the file.
using Json = nlohmann::ordered_json;

// Deeper nesting reads as invalid JSON, so that a hostile file cannot exhaust the stack.
inline constexpr int kMaxJsonDepth = 256;

class JsonSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses JSON text (UTF-8). Throws JsonSyntaxError for invalid JSON, invalid UTF-8 or
// nesting deeper than kMaxJsonDepth.
Json parseJsonText(std::string_view text);

// Two-space indentation, one member or element per line, "key": value, no trailing newline.
std::string formatJson(const Json& value);

// At least as many bytes as formatJson() writes for the text as a JSON string, quotes
// included: escapes and the replacement of invalid UTF-8 counted at their longest.
std::size_t formattedStringBytes(std::string_view text);

// An integer or floating JSON number as a 64-bit integer: truncated toward zero, saturated
// to the 64-bit range instead of overflowing.
std::int64_t saturatedInteger(const Json& number);

// A member read leniently, as files of other versions or programs may hold anything: the text,
// else empty; the number as saturatedInteger() gives it, else 0.
std::string textMemberOr(const Json& object, const char* key);
std::int64_t numberMemberOr(const Json& object, const char* key);

}  // namespace quill
