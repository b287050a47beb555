/*
 * Reads typed fields out of a map that may hold anything. Lookups go through Value's operator[],
 * which yields null for a missing key or a value that is no map, so the readers treat absent and
 * null alike. The lenient readers answer a wrong kind with an empty, false or absent result, while
 * the argument checks, boolean and the required readers throw a RecordError that names the record.
 */
#include "base/channel/record_fields.h"

namespace quill::record_fields {

void requireNullOrMap(const Value& arguments, std::string_view record) {
  if (!arguments.isNull() && !arguments.isMap())
    throw RecordError(std::string(record) + ": arguments must be a map");
}

void requireStringKeyedMap(const Value& arguments, std::string_view record) {
  // Unlike requireNullOrMap, this refuses null; an empty map passes.
  if (!arguments.isStringKeyedMap())
    throw RecordError(std::string(record) + ": arguments must be a map with text keys");
}

std::optional<std::string> optionalString(const Value& map, std::string_view key) {
  const Value& value = map[key];
  return value.isString() ? std::optional(value.asString()) : std::nullopt;
}

std::string string(const Value& map, std::string_view key) {
  return optionalString(map, key).value_or("");
}

std::string text(const Value& map, std::string_view key) {
  const Value& value = map[key];
  // toText would give the word "null", so null is turned into empty text first.
  return value.isNull() ? std::string() : value.toText();
}

bool isTrue(const Value& map, std::string_view key) {
  const Value& value = map[key];
  // Nothing is converted: the integer 1 or the text "true" gives false.
  return value.isBool() && value.asBool();
}

bool boolean(const Value& map, std::string_view key, bool fallback, std::string_view record) {
  const Value& value = map[key];
  if (value.isNull()) return fallback;
  if (!value.isBool())
    throw RecordError(std::string(record) + ": " + std::string(key) + " must be a boolean");
  return value.asBool();
}

bool requiredBoolean(const Value& map, std::string_view key, std::string_view record) {
  if (!map[key].isBool())
    throw RecordError(std::string(record) + ": " + std::string(key) + " must be a boolean");
  return map[key].asBool();
}

std::int64_t requiredInteger(const Value& map, std::string_view key, std::string_view record) {
  if (!map[key].isInt())
    throw RecordError(std::string(record) + ": " + std::string(key) + " must be an integer");
  return map[key].asInt();
}

std::optional<std::int64_t> integer(const Value& map, std::string_view key) {
  const Value& value = map[key];
  // A number held as a double, such as 3.0, counts as absent here; the reader called number takes
  // both kinds.
  return value.isInt() ? std::optional(value.asInt()) : std::nullopt;
}

std::optional<double> number(const Value& map, std::string_view key) {
  const Value& value = map[key];
  if (value.isDouble()) return value.asDouble();
  // Integers beyond 2^53 in size may be rounded, as a double cannot hold all of them exactly.
  if (value.isInt()) return static_cast<double>(value.asInt());
  return std::nullopt;
}

std::vector<std::string> strings(const Value& map, std::string_view key) {
  std::vector<std::string> strings;
  const Value& value = map[key];
  if (!value.isList()) return strings;
  for (const Value& element : value.asList()) {
    if (element.isString()) strings.push_back(element.asString());
  }
  return strings;
}

std::optional<ProfileId> profileId(const Value& map, std::string_view key) {
  const Value& value = map[key];
  // The id has to arrive as text: "7" gives profile 7, while the integer 7 gives nothing.
  return value.isString() ? ProfileId::fromText(value.asString()) : std::nullopt;
}

Value stringList(const std::vector<std::string>& strings) {
  ValueList list;
  list.reserve(strings.size());
  for (const std::string& string : strings) list.emplace_back(string);
  return Value(std::move(list));
}

}  // namespace quill::record_fields
