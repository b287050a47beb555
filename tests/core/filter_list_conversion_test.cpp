/*
 * Checks the conversion of ad-block filter lists into the JSON rules of a content-blocking engine.
 * A table translates one line at a time; the later tests convert whole lists, where lines affect
 * each other: exceptions change hiding rules, unsupported lines are counted and long lists are
 * split into parts. Results are compared as parsed JSON, so spacing in the expected text does not
 * matter.
 */
#include "core/blocking/filter_list_conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utils/json.h"

namespace quill {
namespace {

// This is JSON text in a raw string, so the doubled backslash becomes one when parsed. The pattern
// takes a scheme, then optionally anything ending in a dot, so a host matches by itself and as the
// parent of a subdomain, but not as the tail of a longer name.
constexpr std::string_view kHost = R"(^[^:]+://+([^:/]+\\.)?)";
// What a ^ at the end of a filter becomes: either the address ends there, or a character other
// than a letter, digit, underscore, dot, percent sign or hyphen follows, with anything after it.
constexpr std::string_view kSeparatorOrEnd = R"(([^a-zA-Z0-9_.%-].*)?$)";

// The host must arrive escaped for both the regular expression and JSON. In an ordinary literal a
// dot therefore takes four backslashes: the compiler leaves two, the JSON parser one.
std::string hostFilter(std::string_view host) {
  return std::string(kHost) + std::string(host) + std::string(kSeparatorOrEnd);
}

struct RuleCase {
  std::string line;
  std::string rules;  // the JSON the line gives alone
};

class ListLineTranslation : public testing::TestWithParam<RuleCase> {};

TEST_P(ListLineTranslation, GivesTheEngineRulesItsAuthorMeant) {
  // A single line is converted alone, so exactly one part, one translated line and no skipped line
  // are expected.
  ConvertedFilterList list = convertFilterList(GetParam().line);
  ASSERT_EQ(list.parts.size(), 1u);
  EXPECT_EQ(parseJsonText(list.parts[0]), parseJsonText(GetParam().rules)) << GetParam().line;
  EXPECT_EQ(list.translated, 1u);
  EXPECT_EQ(list.skipped, 0u);
}

// A leading or trailing * disappears, since an unanchored pattern matches anywhere, while one in
// the middle becomes .* and a single | becomes ^ or $. The row with eight type options gives seven
// resource types because xmlhttprequest and websocket both map to raw, and the types come out in a
// fixed order, not the order of the options. Domains are lowercased and get a leading *, as
// Blog.Test becomes *blog.test.
INSTANTIATE_TEST_SUITE_P(
    Table, ListLineTranslation,
    testing::Values(
        RuleCase{"||ads.example.com^", R"([{"trigger":{"url-filter":")" +
                                           hostFilter("ads\\\\.example\\\\.com") +
                                           R"("},"action":{"type":"block"}}])"},
        RuleCase{"/banner/*/img^",
                 R"([{"trigger":{"url-filter":"/banner/.*/img([^a-zA-Z0-9_.%-].*)?$"},)"
                 R"("action":{"type":"block"}}])"},
        RuleCase{"|https://track.test/px?id=(1)|",
                 R"([{"trigger":{"url-filter":"^https://track\\.test/px\\?id=\\(1\\)$"},)"
                 R"("action":{"type":"block"}}])"},
        RuleCase{"*ad-frame^x*", R"([{"trigger":{"url-filter":"ad-frame[^a-zA-Z0-9_.%-]x"},)"
                                 R"("action":{"type":"block"}}])"},
        RuleCase{
            "||cdn.test/ad.js$script,third-party",
            R"([{"trigger":{"url-filter":")" + std::string(kHost) +
                R"(cdn\\.test/ad\\.js","resource-type":["script"],"load-type":["third-party"]},)"
                R"("action":{"type":"block"}}])"},
        RuleCase{
            "/pixel.$image,~third-party,match-case",
            R"([{"trigger":{"url-filter":"/pixel\\.","url-filter-is-case-sensitive":true,)"
            R"("resource-type":["image"],"load-type":["first-party"]},"action":{"type":"block"}}])"},
        RuleCase{"/ads/*$xmlhttprequest,subdocument,stylesheet,font,media,websocket,popup,ping",
                 R"([{"trigger":{"url-filter":"/ads/","resource-type":)"
                 R"(["document","style-sheet","font","raw","media","popup","ping"]},)"
                 R"("action":{"type":"block"}}])"},
        RuleCase{"/ads/*$domain=news.test|Blog.Test",
                 R"([{"trigger":{"url-filter":"/ads/","if-domain":["*news.test","*blog.test"]},)"
                 R"("action":{"type":"block"}}])"},
        RuleCase{"/ads/*$domain=~shop.test",
                 R"([{"trigger":{"url-filter":"/ads/","unless-domain":["*shop.test"]},)"
                 R"("action":{"type":"block"}}])"},
        RuleCase{"@@||ads.test/allowed.js$script",
                 R"([{"trigger":{"url-filter":")" + std::string(kHost) +
                     R"(ads\\.test/allowed\\.js","resource-type":["script"]},)"
                     R"("action":{"type":"ignore-previous-rules"}}])"},
        RuleCase{"@@||trusted.test^$document",
                 R"([{"trigger":{"url-filter":".*","if-domain":["*trusted.test"]},)"
                 R"("action":{"type":"ignore-previous-rules"}}])"},
        RuleCase{"##.ad-banner",
                 R"([{"trigger":{"url-filter":".*"},)"
                 R"("action":{"type":"css-display-none","selector":".ad-banner"}}])"},
        RuleCase{"news.test,blog.test##div[id^=\"ad\"]",
                 R"([{"trigger":{"url-filter":".*","if-domain":["*news.test","*blog.test"]},)"
                 R"("action":{"type":"css-display-none","selector":"div[id^=\"ad\"]"}}])"},
        RuleCase{"~shop.test##.sponsor",
                 R"([{"trigger":{"url-filter":".*","unless-domain":["*shop.test"]},)"
                 R"("action":{"type":"css-display-none","selector":".sponsor"}}])"}),
    [](const testing::TestParamInfo<RuleCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so the index is
      // used instead of the filter line.
      return "Line" + std::to_string(info.index);
    });

TEST(ListLineTranslationTable, NegatedTypesLeaveTheOtherTypes) {
  ConvertedFilterList list = convertFilterList("/ads/*$~script,~image");
  ASSERT_EQ(list.parts.size(), 1u);
  // Exclusions are written out as the list of the remaining types, here without script and image.
  EXPECT_EQ(parseJsonText(list.parts[0])[0]["trigger"]["resource-type"],
            parseJsonText(R"(["document","style-sheet","font","raw","media","popup","ping"])"));
}

TEST(ListLineSkipping, CountsWhatTheEngineCannotExpressAndIgnoresComments) {
  // Of the sixteen lines, the header, the title and the blank one count as neither translated nor
  // skipped, twelve are skipped and only the last is translated. The ~raw line differs from one
  // that translates in the test above by a single option: one unknown option drops the whole line,
  // since ignoring it would change what the rule blocks.
  const std::string list =
      "[Adblock Plus 2.0]\n"
      "! Title: a list\n"
      "\n"
      "/^https?://ads\\./\n"                 // a regular expression
      "||ads.test^$redirect=noop.js\n"       // a redirect
      "||ads.test^$csp=script-src 'none'\n"  // a policy header
      "||ads.test^$removeparam=utm\n"        // a rewritten address
      "/ads/*$~script,~image,~raw\n"         // an unknown option
      "/ads/*$domain=a.test|~b.a.test\n"     // both domain lists at once
      "||r\xC3\xA9klame.test^\n"             // not ASCII
      "example.test##+js(nobab)\n"           // a scriptlet
      "example.test#?#div:has-text(Ad)\n"    // a procedural filter
      "##.ad:-abp-contains(Sponsored)\n"
      "example.test#$#abort-on-property-read x\n"
      "example.test##^script:has-text(ad)\n"  // HTML filtering
      "||ads.test^\n";
  ConvertedFilterList converted = convertFilterList(list);
  EXPECT_EQ(converted.translated, 1u);
  EXPECT_EQ(converted.skipped, 12u);
}

TEST(ElementHidingExceptions, AreAppliedToTheHidingRulesTheySpare) {
  // Three ways an exception acts on the hiding rule with the same selector: a general rule gains
  // unless-domain, a rule for a.test and b.test keeps only b.test, and a general exception removes
  // the rule altogether.
  ConvertedFilterList list = convertFilterList(
      "##.ad\n"
      "shop.test#@#.ad\n"
      "a.test,b.test##.box\n"
      "a.test#@#.box\n"
      "##.gone\n"
      "#@#.gone\n");
  ASSERT_EQ(list.parts.size(), 1u);
  EXPECT_EQ(parseJsonText(list.parts[0]), parseJsonText(R"([
    {"trigger":{"url-filter":".*","unless-domain":["*shop.test"]},
     "action":{"type":"css-display-none","selector":".ad"}},
    {"trigger":{"url-filter":".*","if-domain":["*b.test"]},
     "action":{"type":"css-display-none","selector":".box"}}])"));
  // The count is of lines understood, not rules written: all six lines count, though only two
  // rules remain.
  EXPECT_EQ(list.translated, 6u);
}

TEST(LargeLists, AreSplitWithEveryExceptionInEachPart) {
  // The limit of two applies to the blocking rules alone: three of them split into two and one,
  // and the exception added to each part makes the sizes three and two. An ignore-previous-rules
  // action affects only rules before it in its own part, so it must be repeated and must come
  // last, although the list has it second.
  ConvertedFilterList list =
      convertFilterList("/a1/*\n@@/a1/ok\n/a2/*\n/a3/*\n", /*rulesPerPart=*/2);
  ASSERT_EQ(list.parts.size(), 2u);
  const Json first = parseJsonText(list.parts[0]);
  const Json second = parseJsonText(list.parts[1]);
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(first[0]["trigger"]["url-filter"], "/a1/");
  EXPECT_EQ(first[1]["trigger"]["url-filter"], "/a2/");
  EXPECT_EQ(second[0]["trigger"]["url-filter"], "/a3/");
  for (const Json& part : {first, second}) {
    EXPECT_EQ(part.back()["action"]["type"], "ignore-previous-rules");
  }
}

// No rules means no part at all, not a part with an empty array, so code using the result must not
// assume a first part.
TEST(LargeLists, AListOfOnlyCommentsGivesNoPart) {
  EXPECT_TRUE(convertFilterList("! nothing\n\n").parts.empty());
}

}  // namespace
}  // namespace quill
