/*
 * Turns a JavaScript value tree into a channel Value, counting what it costs on the way. A
 * Conversion holds the running totals for one message and walks the tree depth first: convert()
 * picks a branch by type, and list() and map() call it again for their members. A total over its
 * limit throws LimitExceeded through the whole recursion, and ScriptMessageConverter::convert()
 * turns that into the limit's name, so no partly converted message gets out.
 */
#include "host/script_message_converter.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "base/utils/gobject_ptr.h"

namespace quill {
namespace {

// Thrown inside one conversion only; names the limit that stopped it.
struct LimitExceeded {
  const char* limit;
};

class Conversion {
 public:
  explicit Conversion(const ScriptMessageLimits& limits) : limits_(limits) {}

  // Arrays are tested before objects because a JavaScript array is an object too. The root has
  // depth 0, so a maxDepth of 32 admits 33 levels; an object that contains itself ends at one of
  // the limits. Null and undefined become a null Value.
  Value convert(JSCValue* value, int depth) {
    if (!value) return Value();
    if (++values_ > limits_.maxValues) throw LimitExceeded{"value count"};
    if (depth > limits_.maxDepth) throw LimitExceeded{"nesting depth"};
    if (jsc_value_is_string(value)) return Value(string(value));
    if (jsc_value_is_boolean(value)) return Value(static_cast<bool>(jsc_value_to_boolean(value)));
    if (jsc_value_is_number(value)) return number(jsc_value_to_double(value));
    if (jsc_value_is_array(value)) return list(value, depth);
    if (jsc_value_is_object(value)) return map(value, depth);
    return Value();
  }

 private:
  static Value number(double number) {
    if (!std::isfinite(number)) return Value();
    // Range first: converting an out-of-range double to an integer is undefined.
    constexpr double kIntegerLimit = 9.2e18;
    // The limit lies just under 2^63: 3.0 becomes the integer 3, while 2.5 and 1e19 stay doubles.
    if (number > -kIntegerLimit && number < kIntegerLimit && number == std::trunc(number))
      return Value(static_cast<std::int64_t>(number));
    return Value(number);
  }

  void chargeBytes(std::size_t bytes) {
    stringBytes_ += bytes;
    if (stringBytes_ > limits_.maxStringBytes) throw LimitExceeded{"string size"};
  }

  std::string string(JSCValue* value) {
    gchar* text = jsc_value_to_string(value);
    std::string result(text ? text : "");
    g_free(text);
    chargeBytes(result.size());
    return result;
  }

  Value list(JSCValue* value, int depth) {
    const GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
    // The array itself is already counted, so a root array under a limit of 10,000 may claim 9,999
    // elements. The negated comparison also refuses a NaN length.
    const double count = length ? jsc_value_to_double(length.get()) : 0;
    // A sparse array claims its length without holding it: decide before touching elements.
    if (!(count >= 0) || count > static_cast<double>(limits_.maxValues - values_))
      throw LimitExceeded{"value count"};
    ValueList result;
    result.reserve(static_cast<std::size_t>(count));
    for (guint i = 0; i < static_cast<guint>(count); ++i) {
      const GObjectPtr<JSCValue> element(jsc_value_object_get_property_at_index(value, i));
      result.push_back(convert(element.get(), depth + 1));
    }
    return Value(std::move(result));
  }

  Value map(JSCValue* value, int depth) {
    const std::unique_ptr<gchar*, decltype(&g_strfreev)> names(
        jsc_value_object_enumerate_properties(value), &g_strfreev);
    const std::size_t count = names ? g_strv_length(names.get()) : 0;
    if (count > limits_.maxKeysPerObject) throw LimitExceeded{"key count"};
    ValueMap result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::string key(names.get()[i]);
      chargeBytes(key.size());
      // Read before the next line moves the key's text away.
      const GObjectPtr<JSCValue> member(jsc_value_object_get_property(value, key.c_str()));
      result.push_back({Value(std::move(key)), convert(member.get(), depth + 1)});
    }
    return Value(std::move(result));
  }

  const ScriptMessageLimits& limits_;
  std::size_t values_ = 0;
  std::size_t stringBytes_ = 0;
};

}  // namespace

ConvertedScriptMessage ScriptMessageConverter::convert(JSCValue* message) const {
  try {
    // A new Conversion per message starts the totals at zero.
    Conversion conversion(limits_);
    return {conversion.convert(message, 0), ""};
  } catch (const LimitExceeded& exceeded) {
    return {std::nullopt, exceeded.limit};
  }
}

}  // namespace quill
