/*
 * Reads single members of a JSON object with a check of their type. The typed readers go through
 * typed(), which uses value() to find the member and throws ConfigTypeError when the type is
 * wrong. Missing and null both come back as nothing, so the caller chooses the default.
 */
#include "core/config/json_fields.h"

namespace quill {

// The message is built first, as the base is initialised before the members take over the strings.
// For "links.home" it reads: "links.home" must be text.
ConfigTypeError::ConfigTypeError(std::string keyPath, std::string expected)
    : std::runtime_error("\"" + keyPath + "\" must be " + expected),
      keyPath_(std::move(keyPath)),
      expected_(std::move(expected)) {}

// With the path "links" and the key "home" this gives "links.home"; at the root, where the path is
// empty, just "home".
std::string JsonFields::keyPath(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

// The pointer leads into the object given to the constructor, which is held by reference and must
// outlive both.
const Json* JsonFields::value(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json* JsonFields::typed(std::string_view key, bool (Json::*isType)() const noexcept,
                              const char* expected) const {
  const Json* found = value(key);
  if (found && !(found->*isType)()) throw ConfigTypeError(keyPath(key), expected);
  return found;
}

std::optional<std::string> JsonFields::text(std::string_view key) const {
  const Json* found = typed(key, &Json::is_string, "text");
  return found ? std::optional(found->get<std::string>()) : std::nullopt;
}

// 3.0 is a floating-point value in JSON and throws here, while truncatedNumber accepts it.
std::optional<std::int64_t> JsonFields::integer(std::string_view key) const {
  const Json* found = typed(key, &Json::is_number_integer, "an integer");
  return found ? std::optional(saturatedInteger(*found)) : std::nullopt;
}

std::optional<std::int64_t> JsonFields::truncatedNumber(std::string_view key) const {
  const Json* found = typed(key, &Json::is_number, "a number");
  return found ? std::optional(saturatedInteger(*found)) : std::nullopt;
}

std::optional<double> JsonFields::number(std::string_view key) const {
  const Json* found = typed(key, &Json::is_number, "a number");
  return found ? std::optional(found->get<double>()) : std::nullopt;
}

std::optional<bool> JsonFields::boolean(std::string_view key) const {
  const Json* found = typed(key, &Json::is_boolean, "true or false");
  return found ? std::optional(found->get<bool>()) : std::nullopt;
}

const Json* JsonFields::object(std::string_view key) const {
  return typed(key, &Json::is_object, "an object");
}

const Json* JsonFields::array(std::string_view key) const {
  return typed(key, &Json::is_array, "an array");
}

}  // namespace quill
