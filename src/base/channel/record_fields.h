#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel/profile_id.h"
#include "base/channel/value.h"

namespace quill {

// A channel map that cannot be a record: of the wrong kind, or with a field that must be there
// missing or of another kind. Refused like any other wrong argument.
class RecordError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Readers of a record's fields from its map. The map may come from a peer that sends anything,
// so each reader says what a value of another kind counts as; none of them throws except where
// it says so.
namespace record_fields {

// Throws RecordError for arguments that are neither a map nor null (null reads as empty).
void requireNullOrMap(const Value& arguments, std::string_view record);
// Throws RecordError unless the arguments are a map with string keys only.
void requireStringKeyedMap(const Value& arguments, std::string_view record);

// The string under the key; absent for a value of another kind.
std::optional<std::string> optionalString(const Value& map, std::string_view key);
// The string under the key; empty for a value of another kind.
std::string string(const Value& map, std::string_view key);
// Any value's text form (a number in decimal); empty for null or absent.
std::string text(const Value& map, std::string_view key);
// True only for the boolean true.
bool isTrue(const Value& map, std::string_view key);
// The boolean; `fallback` when absent or null, RecordError for another kind.
bool boolean(const Value& map, std::string_view key, bool fallback, std::string_view record);
// The boolean; RecordError when it is missing or of another kind.
bool requiredBoolean(const Value& map, std::string_view key, std::string_view record);
std::optional<std::int64_t> integer(const Value& map, std::string_view key);
// The integer; RecordError when it is missing or of another kind.
std::int64_t requiredInteger(const Value& map, std::string_view key, std::string_view record);
// An integer or a double.
std::optional<double> number(const Value& map, std::string_view key);
// The list's strings; elements of another kind are left out.
std::vector<std::string> strings(const Value& map, std::string_view key);
// The profile id's decimal text; absent for another kind or text that is no number.
std::optional<ProfileId> profileId(const Value& map, std::string_view key);

Value stringList(const std::vector<std::string>& strings);

// The names of an enum's values on the wire.
template <typename Enum, std::size_t size>
using NameTable = std::array<std::pair<Enum, std::string_view>, size>;

template <typename Enum, std::size_t size>
std::string_view nameIn(const NameTable<Enum, size>& table, Enum value) {
  for (const auto& entry : table) {
    if (entry.first == value) return entry.second;
  }
  return {};
}

// The value named by the text under the key; RecordError for any other value.
template <typename Enum, std::size_t size>
Enum namedIn(const NameTable<Enum, size>& table, const Value& map, std::string_view key,
             std::string_view record) {
  if (const std::optional<std::string> name = optionalString(map, key)) {
    for (const auto& entry : table) {
      if (entry.second == *name) return entry.first;
    }
  }
  throw RecordError(std::string(record) + ": unknown " + std::string(key) + " '" + text(map, key) +
                    "'");
}

}  // namespace record_fields
}  // namespace quill
