#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/app/tile_navigation.h"

namespace quill {
namespace {

TEST(NavigationRecordsTest, EventFieldsReadMissingAndNullAsEmpty) {
  const NavigationEvent full = NavigationEvent::decode(
      Value::map({{"tileId", "t"}, {"state", "response"}, {"url", "https://a/"}, {"status", 404}}));
  EXPECT_EQ(full.tileId, "t");
  EXPECT_EQ(full.state, NavigationState::response);
  EXPECT_EQ(full.url, "https://a/");
  EXPECT_EQ(full.status, std::optional<std::int64_t>(404));

  const NavigationEvent sparse =
      NavigationEvent::decode(Value::map({{"state", "commit"}, {"url", Value()}}));
  EXPECT_EQ(sparse.tileId, "");
  EXPECT_EQ(sparse.url, "");
  EXPECT_FALSE(sparse.status);
}

TEST(NavigationRecordsTest, ErrorCodesReadFromNumbersOrTheirTextOnly) {
  struct Case {
    Value code;
    std::optional<std::int64_t> read;
  } cases[] = {
      {Value(std::int64_t{-1003}), -1003}, {Value("-1003"), -1003}, {Value("-1003x"), std::nullopt},
      {Value(""), std::nullopt},           {Value(), std::nullopt},
  };
  for (const Case& c : cases) {
    const NavigationError error =
        NavigationError::decode(Value::map({{"tileId", "t"}, {"code", c.code}}));
    EXPECT_EQ(error.code, c.read) << c.code.toText();
  }
}

TEST(NavigationRecordsTest, AnErrorNamesTheFailingAddressBeforeItsUrl) {
  const NavigationError both =
      NavigationError::decode(Value::map({{"url", "https://a/"},
                                          {"failingUrl", "https://b/"},
                                          {"message", "m"},
                                          {"domain", "NSURLErrorDomain"}}));
  EXPECT_EQ(addressOf(both), "https://b/");
  EXPECT_EQ(both.message, "m");
  EXPECT_EQ(both.domain, "NSURLErrorDomain");
  EXPECT_EQ(
      addressOf(NavigationError::decode(Value::map({{"url", "https://a/"}, {"failingUrl", ""}}))),
      "https://a/");
}

}  // namespace
}  // namespace quill
