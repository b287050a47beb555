/*
 * Evaluates short JavaScript snippets with JavaScriptCore and checks what ScriptMessageConverter
 * makes of the results. A message within the limits comes back as an equal Value; one over a limit
 * comes back with no value and with the limit's name in exceededLimit. The cases go through the
 * fixture's convert(), which uses the default limits unless a test hands in its own.
 */
#include "host/script_message_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/utils/gobject_ptr.h"

namespace quill {
namespace {

// Messages as a page's script would build them, each in a fresh script context.
class ScriptMessageConverterTest : public ::testing::Test {
 protected:
  static ConvertedScriptMessage convert(const std::string& script,
                                        ScriptMessageLimits limits = {}) {
    const GObjectPtr<JSCContext> context(jsc_context_new());
    const GObjectPtr<JSCValue> value(
        jsc_context_evaluate(context.get(), script.c_str(), static_cast<gssize>(script.size())));
    // A script that throws is reported here, with its text, so a mistake in a case is not taken
    // for the converter's doing.
    EXPECT_EQ(jsc_context_get_exception(context.get()), nullptr) << script;
    return ScriptMessageConverter(limits).convert(value.get());
  }
};

TEST_F(ScriptMessageConverterTest, ValuesWithinTheLimitsArriveIntact) {
  const ConvertedScriptMessage message = convert(
      "({name: 'x', count: 3, ratio: 0.5, on: true, none: null, list: [1, 'a'],"
      " nested: {deep: [{}]}})");
  ASSERT_TRUE(message.value);
  EXPECT_EQ(*message.value,
            Value::map({{"name", "x"},
                        {"count", 3},
                        {"ratio", 0.5},
                        {"on", true},
                        {"none", Value()},
                        {"list", Value(ValueList{Value(1), Value("a")})},
                        {"nested", Value::map({{"deep", Value(ValueList{Value(ValueMap{})})}})}}));
}

TEST_F(ScriptMessageConverterTest, NumbersAreRangeCheckedBeforeBecomingIntegers) {
  struct Case {
    const char* script;
    Value expected;
  };
  // NaN and the infinities arrive as null. 9.3e18 is just past the largest 64-bit integer, about
  // 9.22e18, where casting the double would be undefined, so it is expected to stay a double, as
  // are 1e300 and the fraction. The last case is -(2^53 - 1), the lowest integer a script number
  // holds exactly.
  const Case cases[] = {
      {"NaN", Value()},
      {"Infinity", Value()},
      {"-Infinity", Value()},
      {"1e300", Value(1e300)},
      {"-1e300", Value(-1e300)},
      {"9.3e18", Value(9.3e18)},
      {"-0.5", Value(-0.5)},
      {"42", Value(42)},
      {"-9007199254740991", Value(static_cast<std::int64_t>(-9007199254740991))},
  };
  for (const Case& c : cases) {
    const ConvertedScriptMessage message = convert(c.script);
    ASSERT_TRUE(message.value) << c.script;
    EXPECT_EQ(*message.value, c.expected) << c.script;
  }
}

TEST_F(ScriptMessageConverterTest, MessagesOverALimitAreRefusedByName) {
  struct Case {
    const char* what;
    std::string script;
    const char* limit;
  };
  // Ten rounds of eight references make 8^10, about 1.07 billion paths through only ten arrays, so
  // values have to be counted per visit and not per distinct object. The 600 strings of 2000
  // characters come to 1,200,000 bytes, which are added up over the message.
  const Case cases[] = {
      {"a shared reference reached a billion times",
       "let o = 1; for (let i = 0; i < 10; i++) o = [o, o, o, o, o, o, o, o]; o", "value count"},
      {"a sparse array of three million", "new Array(3e6)", "value count"},
      {"an object of 20,000 keys",
       "const o = {}; for (let i = 0; i < 20000; i++) o['k' + i] = i; o", "key count"},
      {"a string of two mebibytes", "'x'.repeat(2 * 1024 * 1024)", "string size"},
      {"many strings adding up", "Array.from({length: 600}, () => 'y'.repeat(2000))",
       "string size"},
      {"nesting deeper than the cap", "let o = 1; for (let i = 0; i < 40; i++) o = {o}; o",
       "nesting depth"},
  };
  for (const Case& c : cases) {
    const ConvertedScriptMessage message = convert(c.script);
    EXPECT_FALSE(message.value) << c.what;
    EXPECT_EQ(message.exceededLimit, c.limit) << c.what;
  }
}

TEST_F(ScriptMessageConverterTest, LimitsAreInclusive) {
  // The container counts as a value too: [1, 2, 3] makes 4 and fits, a fourth element makes 5.
  // Keys count as string bytes: a with bc makes 3, a with bcd makes 4. The last object has 4
  // values and 3 bytes of keys, both just allowed, so only its third key can be refused.
  const ScriptMessageLimits limits{.maxValues = 4, .maxStringBytes = 3, .maxKeysPerObject = 2};
  EXPECT_TRUE(convert("[1, 2, 3]", limits).value);
  EXPECT_FALSE(convert("[1, 2, 3, 4]", limits).value);
  EXPECT_TRUE(convert("({a: 'bc'})", limits).value);
  EXPECT_FALSE(convert("({a: 'bcd'})", limits).value);
  EXPECT_TRUE(convert("({a: 1, b: 2})", limits).value);
  EXPECT_EQ(convert("({a: 1, b: 2, c: 3})", limits).exceededLimit, "key count");
}

}  // namespace
}  // namespace quill
