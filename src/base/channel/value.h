#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quill {

class Value;
struct MapEntry;
using ValueList = std::vector<Value>;
// Ordered, and keys may be of any kind: a peer may send a map with non-string keys, which the
// receiver must be able to see and reject.
using ValueMap = std::vector<MapEntry>;

// A value that crosses the channel: null, bool, 64-bit integer, double, UTF-8 string, list, map.
class Value {
 public:
  enum class Kind { null, boolean, integer, floating, string, list, map };

  // Defined below MapEntry: the variant needs it complete.
  Value();
  Value(std::nullptr_t);
  Value(bool value);
  Value(int value);
  Value(std::int64_t value);
  Value(double value);
  Value(const char* value);
  Value(std::string value);
  Value(std::string_view value);
  Value(ValueList value);
  Value(ValueMap value);

  // {{"key", value}, ...}: a map with string keys.
  static Value map(std::initializer_list<std::pair<const char*, Value>> entries);
  static Value list(std::initializer_list<Value> values);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::null; }
  bool isBool() const { return kind() == Kind::boolean; }
  bool isInt() const { return kind() == Kind::integer; }
  bool isDouble() const { return kind() == Kind::floating; }
  bool isString() const { return kind() == Kind::string; }
  bool isList() const { return kind() == Kind::list; }
  bool isMap() const { return kind() == Kind::map; }
  // A map whose keys are all strings.
  bool isStringKeyedMap() const;

  bool asBool() const { return std::get<bool>(data_); }
  std::int64_t asInt() const { return std::get<std::int64_t>(data_); }
  double asDouble() const { return std::get<double>(data_); }
  const std::string& asString() const { return std::get<std::string>(data_); }
  const ValueList& asList() const { return std::get<ValueList>(data_); }
  const ValueMap& asMap() const { return std::get<ValueMap>(data_); }
  ValueMap& asMap() { return std::get<ValueMap>(data_); }

  // The value under a string key of a map; null when absent or when this is not a map.
  const Value& operator[](std::string_view key) const;
  bool contains(std::string_view key) const;
  // Sets a string key of a map (replacing an entry with that key).
  void set(std::string_view key, Value value);
  // The string under the key, or `fallback` when absent or of another kind.
  std::string stringOr(std::string_view key, std::string_view fallback = "") const;

  // The text form: strings as they are, numbers in decimal, "true"/"false", "null", and
  // bracketed forms for lists and maps.
  std::string toText() const;

  bool operator==(const Value& other) const;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, ValueList, ValueMap> data_;
};

struct MapEntry {
  Value key;
  Value value;
  bool operator==(const MapEntry&) const = default;
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool value) : data_(value) {}
inline Value::Value(int value) : data_(static_cast<std::int64_t>(value)) {}
inline Value::Value(std::int64_t value) : data_(value) {}
inline Value::Value(double value) : data_(value) {}
inline Value::Value(const char* value) : data_(std::string(value)) {}
inline Value::Value(std::string value) : data_(std::move(value)) {}
inline Value::Value(std::string_view value) : data_(std::string(value)) {}
inline Value::Value(ValueList value) : data_(std::move(value)) {}
inline Value::Value(ValueMap value) : data_(std::move(value)) {}

}  // namespace quill
