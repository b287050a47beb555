/*
 * Parses and formats JSON and reads members leniently. Parsing scans the nesting depth before the
 * recursive work starts and turns the library's exceptions into JsonSyntaxError. The member
 * readers fall back to an empty text or zero when a member is absent or of another type.
 */
#include "base/utils/json.h"

#include <cmath>
#include <limits>

namespace quill {
namespace {

// Counts open brackets outside strings without recursion; a backslash hides the next character, so
// \" does not end a string. With a limit of 1, "[[" is refused at its second bracket.
bool nestsDeeperThan(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

Json parseJsonText(std::string_view text) {
  if (nestsDeeperThan(text, kMaxJsonDepth))
    throw JsonSyntaxError("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& error) {
    // Not only syntax: a number such as 1e4448 is out of range for a double.
    throw JsonSyntaxError(error.what());
  }
}

std::string formatJson(const Json& value) {
  // Invalid UTF-8 is replaced; the default handler would throw.
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::size_t formattedStringBytes(std::string_view text) {
  // Starts with the two quotes. The result is an upper bound: a newline counts as 6 bytes though
  // it is written as \n.
  std::size_t bytes = 2;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20)
      bytes += 6;  // \u00XX
    else if (c == '"' || c == '\\')
      bytes += 2;
    else if (byte >= 0x80)
      bytes += 3;  // a byte of invalid UTF-8 becomes U+FFFD
    else
      bytes += 1;
  }
  return bytes;
}

std::int64_t saturatedInteger(const Json& number) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  if (number.is_number_unsigned()) {
    const auto value = number.get<std::uint64_t>();
    return value > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(value);
  }
  if (number.is_number_integer()) return number.get<std::int64_t>();
  // Drops the fraction towards zero, so -2.7 gives -2. The checks below come before the cast,
  // which is undefined for NaN and values out of range.
  const double value = std::trunc(number.get<double>());
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; anything at or above it saturates.
  if (value >= 9223372036854775808.0) return kMax;
  if (value <= -9223372036854775808.0) return kMin;
  return static_cast<std::int64_t>(value);
}

std::string textMemberOr(const Json& object, const char* key) {
  // find() gives end() for a value that is not an object, so that case also yields the fallback.
  auto text = object.find(key);
  return text != object.end() && text->is_string() ? text->get<std::string>() : "";
}

std::int64_t numberMemberOr(const Json& object, const char* key) {
  auto number = object.find(key);
  return number != object.end() && number->is_number() ? saturatedInteger(*number) : 0;
}

}  // namespace quill
