#include "base/utils/json_text.h"

#include "base/channel/value.h"

namespace quill {

std::string jsonTextForm(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number_float()) return Value(value.get<double>()).toText();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_null()) return "null";
  return formatJson(value);
}

}  // namespace quill
