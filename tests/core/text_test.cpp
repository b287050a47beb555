#include <gtest/gtest.h>

#include "core/utils/text.h"

namespace quill {
namespace {

TEST(Text, TrimsUnicodeWhiteSpaceAndTheByteOrderMark) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\v\f\r a \u0085", "a"},
      {"\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000\uFEFFa\uFEFF", "a"},
      {"\u200Ba\u200B", "\u200Ba\u200B"},  // zero-width space is not white space
      {"\xFF a \xFF", "\xFF a \xFF"},       // invalid bytes stay
      {"   ", ""},
      {"é", "é"},
  };
  for (const Case& c : cases) EXPECT_EQ(trimWhitespace(c.input), c.expected) << c.input;
}

TEST(Text, CountsCodePointsNotBytes) {
  EXPECT_EQ(codePointCount("abc"), 3u);
  EXPECT_EQ(codePointCount("é😀x"), 3u);
  EXPECT_EQ(codePointCount("\xE2\x82"), 2u);  // truncated sequence: one per byte
}

TEST(Text, LowerCasesUnicodeAndAscii) {
  EXPECT_EQ(toLowerUnicode("ÉCOLE.Com"), "école.com");
  EXPECT_EQ(toLowerUnicode("\u212A"), "k");  // Kelvin sign
  EXPECT_EQ(toLowerUnicode("AB\xFF"), "ab\xFF");
  EXPECT_EQ(toLowerAscii("ÀB"), "Àb");
}

}  // namespace
}  // namespace quill
