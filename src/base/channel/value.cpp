/*
 * Builds, searches, changes and prints Value trees. A map is a sequence of entries, so finding a
 * key is a linear scan in which the first match wins and entries without a string key are passed
 * over. toText descends through lists and maps; since it does not quote strings, its result cannot
 * be reliably parsed back.
 */
#include "base/channel/value.h"

#include <charconv>
#include <cmath>

namespace quill {

Value Value::map(std::initializer_list<std::pair<const char*, Value>> entries) {
  ValueMap map;
  map.reserve(entries.size());
  // The entries of an initializer list are const, so each value is copied. A repeated key is kept
  // twice.
  for (const auto& [key, value] : entries) map.push_back({Value(key), value});
  return Value(std::move(map));
}

Value Value::list(std::initializer_list<Value> values) {
  return Value(ValueList(values));
}

bool Value::isStringKeyedMap() const {
  if (!isMap()) return false;
  for (const auto& entry : asMap()) {
    if (!entry.key.isString()) return false;
  }
  return true;
}

const Value& Value::operator[](std::string_view key) const {
  // A static null gives the returned reference something that outlives the call when there is no
  // match.
  static const Value kNull;
  if (!isMap()) return kNull;
  for (const auto& entry : asMap()) {
    if (entry.key.isString() && entry.key.asString() == key) return entry.value;
  }
  return kNull;
}

bool Value::contains(std::string_view key) const {
  if (!isMap()) return false;
  for (const auto& entry : asMap()) {
    // A key that holds null counts as present here, whereas operator[] gives null both for it and
    // for a missing key.
    if (entry.key.isString() && entry.key.asString() == key) return true;
  }
  return false;
}

void Value::set(std::string_view key, Value value) {
  // A value of another kind becomes an empty map first, so its old content is lost.
  if (!isMap()) data_ = ValueMap{};
  for (auto& entry : asMap()) {
    if (entry.key.isString() && entry.key.asString() == key) {
      entry.value = std::move(value);
      return;
    }
  }
  asMap().push_back({Value(key), std::move(value)});
}

std::string Value::stringOr(std::string_view key, std::string_view fallback) const {
  const Value& value = (*this)[key];
  return value.isString() ? value.asString() : std::string(fallback);
}

std::string Value::toText() const {
  switch (kind()) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return asBool() ? "true" : "false";
    case Kind::integer:
      return std::to_string(asInt());
    case Kind::floating: {
      const double value = asDouble();
      if (std::isnan(value)) return "NaN";
      if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
      // The shortest "%g" form that reads back the same, always with a decimal point: the
      // character conversions ignore the locale.
      std::string text;
      // Seventeen significant digits are enough to restore a double, so the last round is exact if
      // no shorter one was: 0.1 stops at precision 1 and 0.25 at precision 2.
      for (int precision = 1; precision <= 17; ++precision) {
        char buffer[32];
        char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                  precision)
                        .ptr;
        double readBack = 0;
        std::from_chars(buffer, end, readBack);
        text.assign(buffer, end);
        if (readBack == value) break;
      }
      // 1.0 comes out as "1" and gains ".0", while 100.0 stops at precision 1 as "1e+02", where
      // the "e" already marks it as a double.
      if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
      return text;
    }
    case Kind::string:
      return asString();
    case Kind::list: {
      std::string text = "[";
      for (std::size_t i = 0; i < asList().size(); ++i)
        text += (i ? ", " : "") + asList()[i].toText();
      return text + "]";
    }
    case Kind::map: {
      std::string text = "{";
      for (std::size_t i = 0; i < asMap().size(); ++i)
        text += (i ? ", " : "") + asMap()[i].key.toText() + ": " + asMap()[i].value.toText();
      return text + "}";
    }
  }
  return {};
}

bool Value::operator==(const Value& other) const {
  return data_ == other.data_;
}

}  // namespace quill
