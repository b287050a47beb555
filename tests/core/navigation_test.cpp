#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"
#include "log_capture.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

constexpr const char* kSearch = "https://search.example/search?q=%s";

class NavigationTest : public testing::TempHomeTest {
 protected:
  NavigationTest() {
    AppConfig config;
    config.search.url = kSearch;
    harness = std::make_unique<AppHarness>(config);
    harness->start();
    harness->run(app().browserController().openTile());
    tileId = harness->tileIds()[0];
    harness->drawFrame();
    event("finish", "about:blank");
    harness->host.clearCalls();
  }

  BrowserAppState& app() { return harness->app(); }
  TileInfo tile() { return *app().tileManager().findTile(tileId); }
  AddressFieldModel& field() { return *app().pageStates().addressField(tileId); }
  void event(const std::string& state, const std::string& url) {
    harness->host.sendNavigationEvent(tileId, url, state);
    harness->settle();
  }
  // Delivers a navigation error; returns whether the tile showed a failure right after it.
  bool error(Value code, const std::string& failingUrl,
             const std::string& domain = "NSURLErrorDomain",
             const std::string& message = " not found ") {
    harness->host.sendEvent("navigationError", Value::map({{"tileId", tileId},
                                                           {"url", ""},
                                                           {"failingUrl", failingUrl},
                                                           {"domain", domain},
                                                           {"code", code},
                                                           {"message", message}}));
    const bool shown = harness->loop.runUntil(
        [&] { return app().pageStates().navigationFailure(tileId).has_value(); });
    harness->settle();
    return shown;
  }
  std::vector<std::string> navigations() const {
    std::vector<std::string> urls;
    for (const auto& call : harness->host.calls())
      if (call.method == "navigate") urls.push_back(call.arguments.stringOr("url"));
    return urls;
  }

  std::unique_ptr<AppHarness> harness;
  std::string tileId;
};

TEST_F(NavigationTest, SubmittingAnAddressNavigatesAndTheRequestMarksLoading) {
  field().requestFocus();
  app().navigation().submitUrl(tile(), "  example.com ");
  // Shown as loading; the field keeps the page the tile displays until the new one commits.
  EXPECT_EQ(field().text(), "");
  EXPECT_EQ(app().pageStates().loadingUrl(tileId), "https://example.com");
  EXPECT_FALSE(field().hasFocus());
  EXPECT_FALSE(app().pageStates().isLoading(tileId))
      << "the request event arrives after submitUrl returns";
  harness->settle();
  EXPECT_TRUE(app().pageStates().isLoading(tileId));
  EXPECT_EQ(navigations(), std::vector<std::string>{"https://example.com"});
  EXPECT_EQ(tile().url, "https://example.com");
  event("urlChanged", "https://example.com/");
  EXPECT_EQ(field().text(), "") << "named by the engine, not yet shown";
  event("commit", "https://example.com/");
  EXPECT_EQ(field().text(), "https://example.com/");
  EXPECT_EQ(app().pageStates().loadingUrl(tileId), "");
  event("finish", "https://example.com/");
  EXPECT_FALSE(app().pageStates().isLoading(tileId));
  EXPECT_EQ(app().history().entries().size(), 1u);
}

TEST_F(NavigationTest, BlankSubmissionDoesNothing) {
  app().navigation().submitUrl(tile(), " \t ");
  harness->settle();
  EXPECT_TRUE(navigations().empty());
  EXPECT_EQ(field().text(), "");
}

TEST_F(NavigationTest, BlankPageReportsAfterASubmissionChangeOnlyTheFailure) {
  app().navigation().submitUrl(tile(), "example.com");
  harness->settle();
  ASSERT_TRUE(error(-1004, "https://example.com/"));
  EXPECT_EQ(app().pageStates().navigationFailure(tileId)->message, "not found");
  EXPECT_EQ(app().pageStates().navigationFailure(tileId)->url, "https://example.com/");
  event("commit", "about:blank");
  EXPECT_FALSE(app().pageStates().navigationFailure(tileId));
  EXPECT_EQ(tile().url, "https://example.com");
  EXPECT_EQ(field().text(), "https://example.com");
}

TEST_F(NavigationTest, BlankPageWithoutASubmissionEmptiesTheField) {
  event("commit", "https://first.example/");
  EXPECT_EQ(field().text(), "https://first.example/");
  event("commit", "about:blank");
  EXPECT_EQ(tile().url, "about:blank");
  EXPECT_EQ(field().text(), "");
}

TEST_F(NavigationTest, FinishRecordsHistoryExceptSearchPagesAndUrlChangedRecordsNothing) {
  event("finish", "https://search.example/search?q=cats");
  EXPECT_EQ(field().text(), "https://search.example/search?q=cats");
  EXPECT_TRUE(app().history().entries().empty());
  event("provisional", "");
  EXPECT_TRUE(app().pageStates().isLoading(tileId));
  event("urlChanged", "https://page.example/#part");
  EXPECT_EQ(tile().url, "https://page.example/#part");
  EXPECT_TRUE(app().pageStates().isLoading(tileId)) << "urlChanged does not touch the loading flag";
  EXPECT_TRUE(app().history().entries().empty());
  event("finish", "https://page.example/#part");
  ASSERT_EQ(app().history().entries().size(), 1u);
  EXPECT_EQ(app().history().entries().entries()[0].url, "https://page.example/");
}

TEST_F(NavigationTest, EditedFieldSurvivesATileChangeButNotACommit) {
  event("commit", "https://a.example/");
  field().textEditedByUser("typing", 6);
  app().tileManager().updateTileUrl(tileId, "https://elsewhere.example/");
  EXPECT_EQ(field().text(), "typing");
  event("commit", "https://b.example/");
  EXPECT_EQ(field().text(), "https://b.example/");
}

TEST_F(NavigationTest, FailedTypedAddressFallsBackToASearchOnce) {
  app().navigation().submitUrl(tile(), "printer.test");
  harness->settle();
  EXPECT_TRUE(error(Value("-1003"), "https://printer.test/")) << "the failure shows first";
  EXPECT_EQ(navigations(),
            (std::vector<std::string>{"https://printer.test",
                                      "https://search.example/search?q=printer.test"}));
  EXPECT_FALSE(app().pageStates().navigationFailure(tileId))
      << "the search's request removed the failure";
  EXPECT_EQ(field().text(), "https://printer.test") << "the field stays until the search commits";
  error(-1003, "https://search.example/search?q=printer.test");
  EXPECT_EQ(navigations().size(), 2u) << "no second fallback";
  app().tileManager().updateTileUrl(tileId, "https://elsewhere.example/");
  EXPECT_EQ(field().text(), "https://elsewhere.example/")
      << "after the search failed, the field follows the tile again";
}

TEST_F(NavigationTest, NoFallbackForExplicitSchemesOtherErrorsOrOtherPages) {
  struct Case {
    const char* what;
    const char* input;
    Value code;
    const char* domain;
    const char* failingUrl;
  } cases[] = {
      {"explicit scheme", "https://printer.test", Value(-1003), "NSURLErrorDomain", ""},
      {"connection refused", "printer.test", Value(-1004), "NSURLErrorDomain", ""},
      {"other domain", "printer.test", Value(-1003), "WebKitErrorDomain", ""},
      {"another page", "printer.test", Value(-1003), "NSURLErrorDomain",
       "https://printer.test/sub"},
      {"already a search", "hello world", Value(-1003), "NSURLErrorDomain", ""},
  };
  for (const Case& c : cases) {
    app().navigation().submitUrl(tile(), c.input);
    harness->settle();
    harness->host.clearCalls();
    error(c.code, c.failingUrl, c.domain);
    EXPECT_TRUE(navigations().empty()) << c.what;
    EXPECT_TRUE(app().pageStates().navigationFailure(tileId)) << c.what;
  }
}

TEST_F(NavigationTest, ErrorsAndEventsWithoutContentAreDroppedOrOnlyLogged) {
  testing::LogCapture log;
  harness->host.sendEvent("navigationError", Value::map({{"tileId", tileId}, {"message", "  "}}));
  harness->host.sendNavigationEvent(tileId, "https://x/", "");
  harness->host.sendEvent("navigationError",
                          Value::map({{"message", "lost"}, {"url", "https://u:pw@h.example/"}}));
  harness->host.sendNavigationEvent("", "https://user:secret@h.example/", "response", 200);
  harness->settle();
  EXPECT_FALSE(app().pageStates().navigationFailure(tileId));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "Navigation error tile=" + tileId + " url= domain= code= message=  ",
                "Navigation error tile= url=https://u:***@h.example/ domain= code= message=lost",
                "Navigation error: lost (https://u:***@h.example/)",
                "Navigation event: response https://user:***@h.example/ status=200"}));
}

TEST_F(NavigationTest, ClosedTilesLoseTheirStateAndNewBlankTilesTakeTheFocus) {
  const std::string first = tileId;
  app().navigation().submitUrl(tile(), "example.com");
  harness->settle();
  harness->run(app().browserController().openTile());
  const std::string second = harness->tileIds()[0];
  ASSERT_TRUE(app().pageStates().addressField(second));
  EXPECT_FALSE(app().pageStates().addressField(second)->hasFocus()) << "only after the frame";
  harness->drawFrame();
  EXPECT_TRUE(app().pageStates().addressField(second)->hasFocus());
  EXPECT_EQ(app().pageStates().addressField(second)->selectionEnd(), 0);

  // Back to the first tile: the second field loses the focus; the first holds a page, so
  // it does not take it.
  app().tileManager().switchToTile(first);
  harness->drawFrame();
  EXPECT_FALSE(app().pageStates().addressField(second)->hasFocus());
  EXPECT_FALSE(app().pageStates().addressField(first)->hasFocus());

  harness->run(app().browserController().closeTile(first));
  EXPECT_FALSE(app().pageStates().addressField(first));
  EXPECT_FALSE(app().pageStates().isLoading(first));
  EXPECT_EQ(app().pageStates().displayedUrl(first), "");
}

TEST_F(NavigationTest, AnErrorEndsTheLoadButTheTimeOutNoticeDoesNot) {
  struct Case {
    const char* what;
    std::int64_t code;
    const char* domain;
    const char* message;
    bool stillLoading;
  } cases[] = {
      {"connection refused", -1004, "NSURLErrorDomain", "Could not connect", false},
      {"stopped by the user", -999, "NSURLErrorDomain", "Load request cancelled", false},
      {"request time-out", -1001, "NSURLErrorDomain", "The request timed out.", false},
      {"web process gone", 2, "WebProcessTerminated", "The page stopped working.", false},
      {"slow page notice", -1001, "NSURLErrorDomain", "Navigation timed out", true},
  };
  for (const Case& c : cases) {
    event("request", "https://slow.example/");
    ASSERT_TRUE(app().pageStates().isLoading(tileId)) << c.what;
    EXPECT_TRUE(error(Value(c.code), "https://slow.example/", c.domain, c.message)) << c.what;
    EXPECT_EQ(app().pageStates().isLoading(tileId), c.stillLoading) << c.what;
  }
}

TEST_F(NavigationTest, LateEventsForAClosedTileLeaveNoStateBehind) {
  app().navigation().submitUrl(tile(), "example.com");
  harness->settle();
  harness->run(app().browserController().closeTile(tileId));
  harness->host.clearCalls();
  event("request", "https://example.com/");
  EXPECT_FALSE(error(Value(std::int64_t{-1003}), "https://example.com/"));
  event("finish", "https://example.com/");
  EXPECT_FALSE(app().pageStates().addressField(tileId));
  EXPECT_FALSE(app().pageStates().isLoading(tileId));
  EXPECT_TRUE(navigations().empty()) << "no search fall-back for a tile that is gone";
  EXPECT_TRUE(app().history().entries().empty());
  EXPECT_EQ(app().pageStates().displayedUrl(tileId), "");
}

TEST_F(NavigationTest, SwitchingToABlankTileFocusesItsFieldWithTheTextSelected) {
  event("commit", "https://a.example/");
  harness->run(app().browserController().openTile());
  const std::string blank = harness->tileIds()[0];
  harness->drawFrame();
  app().pageStates().addressField(blank)->textEditedByUser("abc", 3);
  app().tileManager().switchToTile(tileId);
  app().tileManager().switchToTile(blank);
  harness->drawFrame();
  EXPECT_TRUE(app().pageStates().addressField(blank)->hasFocus());
  EXPECT_EQ(app().pageStates().addressField(blank)->selectionStart(), 0);
  EXPECT_EQ(app().pageStates().addressField(blank)->selectionEnd(), 3);
}

}  // namespace
}  // namespace quill
