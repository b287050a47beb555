/*
 * Checks the UTF-8 text helpers and the cleaning of debug log lines, mostly by running tables of
 * input and expected output through them. Limits come in two units: displayableText counts
 * characters, while truncatedUtf8 and logSafeLine count bytes. In all three the ellipsis that
 * marks a cut is itself part of the limit. Each case stands alone, so the order of the table rows
 * does not matter.
 */
#include <gtest/gtest.h>

#include "base/utils/debug_log.h"
#include "base/utils/text.h"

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
      {"\xFF a \xFF", "\xFF a \xFF"},      // invalid bytes stay
      {"   ", ""},
      {"é", "é"},
  };
  for (const Case& c : cases) EXPECT_EQ(trimWhitespace(c.input), c.expected) << c.input;
}

TEST(Text, CountsCodePointsNotBytes) {
  EXPECT_EQ(codePointCount("abc"), 3u);
  // The characters take two, four and one bytes, so seven bytes give three code points.
  EXPECT_EQ(codePointCount("é😀x"), 3u);
  EXPECT_EQ(codePointCount("\xE2\x82"), 2u);  // truncated sequence: one per byte
}

TEST(Text, LowerCasesUnicodeAndAscii) {
  EXPECT_EQ(toLowerUnicode("ÉCOLE.Com"), "école.com");
  EXPECT_EQ(toLowerUnicode("\u212A"), "k");  // Kelvin sign
  // An invalid byte passes through unchanged and does not stop the letters before it from being
  // lowered.
  EXPECT_EQ(toLowerUnicode("AB\xFF"), "ab\xFF");
  EXPECT_EQ(toLowerAscii("ÀB"), "Àb");
}

TEST(Text, DisplayableTextLosesControlsAndIsCutOnACharacterBoundary) {
  struct Case {
    const char* what;
    std::string input;
    // Counted in characters, with the ellipsis as one of them: six letters with a limit of 5 keep
    // four letters plus the mark. Controls are dropped before counting, and six malformed bytes in
    // three bad sequences count as three replacement characters.
    std::size_t max;
    std::string expected;
  } cases[] = {
      {"plain", "Members area", 200, "Members area"},
      {"forged line", "realm\nAuth: Using cached credential", 200,
       "realmAuth: Using cached credential"},
      {"terminal escape and DEL", "a\x1b[2J\x7f\tb", 200, "a[2Jb"},
      {"C1 control", "a\u0085\u009Bb", 200, "ab"},
      {"bidirectional override", "gpj.\u202Eexe\u2066x\u2069\u200F", 200, "gpj.exex"},
      {"invalid, overlong and surrogate",
       "a\xFF\xC0\xAF\xED\xA0\x80"
       "b",
       200,
       "a\uFFFD\uFFFD\uFFFD"
       "b"},
      {"at the limit", std::string(5, 'a'), 5, "aaaaa"},
      {"over the limit", std::string(6, 'a'), 5, "aaaa\u2026"},
      {"removed characters do not count",
       "a\x01\x02\x03\x04\x05"
       "bcde",
       5, "abcde"},
      {"multi-byte characters count once", "\u00e9\u00e9\U0001F600\u00e9\u00e9\u00e9", 5,
       "\u00e9\u00e9\U0001F600\u00e9\u2026"},
      {"a limit of one", "ab", 1, "\u2026"},
      {"a limit of zero", "ab", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(displayableText(c.input, c.max), c.expected) << c.what;
}

TEST(Text, HtmlEscapingLeavesNoMarkupOrAttributeEnd) {
  // The apostrophe is left as it is, so an attribute that holds the result has to be in double
  // quotes.
  EXPECT_EQ(htmlEscaped("a<b>&\"c\"'d"), "a&lt;b&gt;&amp;&quot;c&quot;'d");
  EXPECT_EQ(htmlEscaped("\u00e9"), "\u00e9");
}

TEST(Text, CutTextWithItsMarkStaysWithinTheLimit) {
  struct Case {
    std::string input;
    // Counted in bytes, and the ellipsis takes three of them. Four two-byte letters with a limit
    // of 7 leave 4 bytes for text, so two letters fit; with a limit of 6 only one whole letter
    // fits in the remaining 3.
    std::size_t max;
    std::string expected;
  } cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abc\u2026"},
      {"\u00e9\u00e9\u00e9\u00e9", 7, "\u00e9\u00e9\u2026"},  // 8 bytes; no half character
      {"\u00e9\u00e9\u00e9\u00e9", 6, "\u00e9\u2026"},
      {"\u2026\u2026", 5, "\u2026"},  // no room for a character and the mark: the mark alone
      {"abcd", 3, "\u2026"},
      {"abcd", 2, "ab"},  // no room for the mark
      {"\u00e9\u00e9", 1, ""},
  };
  for (const Case& c : cases) {
    const std::string cut = truncatedUtf8(c.input, c.max);
    EXPECT_EQ(cut, c.expected) << c.input << " / " << c.max;
    EXPECT_LE(cut.size(), c.max) << c.input << " / " << c.max;
  }
}

// Here a control character becomes a space, where displayableText removes it, so a forged line
// break still leaves a gap between the words.
TEST(DebugLog, LinesLoseControlCharactersAndAreCutOnACharacterBoundary) {
  std::string longAccented;
  while (longAccented.size() < kMaxLogLineBytes + 10) longAccented += "\u00e9";
  struct Case {
    const char* what;
    std::string line;
    std::string expected;
  } cases[] = {
      {"plain", "Navigation event: finish https://a/", "Navigation event: finish https://a/"},
      {"forged line", "realm\nNavigation event: finish x", "realm Navigation event: finish x"},
      {"escape sequence", "title\x1b[2J\x7f\r\t", "title [2J   "},
      {"at the limit", std::string(kMaxLogLineBytes, 'a'), std::string(kMaxLogLineBytes, 'a')},
      {"over the limit", std::string(kMaxLogLineBytes + 1, 'a'),
       std::string(kMaxLogLineBytes - 3, 'a') + "\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(logSafeLine(c.line), c.expected) << c.what;
  const std::string cut = logSafeLine(longAccented);
  EXPECT_LE(cut.size(), kMaxLogLineBytes);
  // The last five bytes are one whole two-byte letter and the three-byte ellipsis.
  EXPECT_EQ(cut.substr(cut.size() - 5), "\u00e9\u2026") << "no half character before the mark";
}

}  // namespace
}  // namespace quill
