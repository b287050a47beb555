#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/utils/json.h"

namespace quill {

// A settings value of the wrong JSON type. `keyPath` names it ("layout.tiles").
class ConfigTypeError : public std::runtime_error {
 public:
  ConfigTypeError(std::string keyPath, std::string expected);
  const std::string& keyPath() const { return keyPath_; }
  const std::string& expected() const { return expected_; }

 private:
  std::string keyPath_;
  std::string expected_;
};

// Readers of one member of a JSON object. Missing and null members give nothing; a member of
// another type throws ConfigTypeError naming `path` + "." + key.
class JsonFields {
 public:
  JsonFields(const Json& object, std::string path) : object_(object), path_(std::move(path)) {}

  const Json* value(std::string_view key) const;
  std::optional<std::string> text(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;          // JSON integers only
  std::optional<std::int64_t> truncatedNumber(std::string_view key) const;  // any JSON number
  std::optional<double> number(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;
  const Json* object(std::string_view key) const;
  const Json* array(std::string_view key) const;

  std::string keyPath(std::string_view key) const;

 private:
  const Json* typed(std::string_view key, bool (Json::*isType)() const noexcept,
                    const char* expected) const;

  const Json& object_;
  std::string path_;
};

}  // namespace quill
