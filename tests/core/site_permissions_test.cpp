#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "app_harness.h"
#include "base/utils/files.h"
#include "base/utils/text.h"
#include "core/config/profile_display.h"
#include "core/permissions/site_permission.h"
#include "core/permissions/site_permission_store.h"
#include "temp_home.h"

namespace quill {
namespace {

using testing::AppHarness;

TEST(PermissionOriginTest, KeepsSchemeHostAndPortOfWebPagesOnly) {
  struct Case {
    std::string url;
    std::optional<std::string> origin;
  };
  const std::vector<Case> cases = {
      {"https://Mail.Example.org/inbox?x=1#top", "https://mail.example.org"},
      {"http://127.0.0.1:8080/page", "http://127.0.0.1:8080"},
      {"https://example.org:443/", "https://example.org"},
      {"http://user:secret@example.org/", "http://example.org"},
      {"http://[::1]:9000/", "http://[::1]:9000"},
      {"file:///etc/passwd", std::nullopt},
      {"about:blank", std::nullopt},
      {"data:text/html,<p>hi", std::nullopt},
      {"", std::nullopt},
      {"http://" + std::string(300, 'a') + ".org/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(permissionOriginOf(c.url), c.origin) << c.url;
}

TEST(PermissionNameTest, KnowsThePermissionsAndFramedStorageDomains) {
  struct Case {
    std::string name;
    bool known;
  };
  const std::vector<Case> cases = {
      {"notifications", true},
      {"geolocation", true},
      {"camera", true},
      {"microphone", true},
      {"screen", true},
      {"clipboardRead", true},
      {"pointerLock", true},
      {"mediaKeys", true},
      {"deviceInfo", true},
      {"storageAccess:cdn.example.net", true},
      {"storageAccess:", false},
      {"storageAccess:Evil Domain", false},
      {"storageAccess:a/b", false},
      {"teleport", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isKnownPermission(c.name), c.known) << c.name;
  EXPECT_EQ(permissionPhrase("geolocation"), "know your location");
  EXPECT_EQ(permissionPhrase("storageAccess:cdn.example.net"),
            "let cdn.example.net use its cookies and data here");
}

TEST(ProfileLabelTest, NamesAProfileByItsLabelElseItsNumber) {
  std::vector<ProfileConfig> profiles(2);
  profiles[0].id = 1;
  profiles[0].label = "Home";
  profiles[1].id = 2;
  profiles[1].label = "Work";
  EXPECT_EQ(profileLabel(profiles, 2), "Work");
  EXPECT_EQ(profileLabel(profiles, 7), "7");
  EXPECT_EQ(profileLabel({}, 1), "1");
}

TEST(BlankTileTest, OnlyAnEmptyAddressOrAboutBlankIsBlank) {
  for (const char* url : {"", "about:blank"}) EXPECT_TRUE(isBlankTileUrl(url)) << url;
  for (const char* url : {"about:blank#x", "ABOUT:BLANK", "https://a.example/", " "})
    EXPECT_FALSE(isBlankTileUrl(url)) << url;
}

TEST(SitePermissionStoreTest, ReadsWhatItUnderstandsAndSkipsTheRest) {
  struct Case {
    std::string name;
    std::optional<std::string> text;
    std::vector<SitePermissionEntry> profileOne;
  };
  const SitePermissionEntry allowNotes{"https://a.example", "notifications",
                                       PermissionDecision::allow};
  const std::vector<Case> cases = {
      {"no file", std::nullopt, {}},
      {"not JSON", "{", {}},
      {"not an object", "[]", {}},
      {"plain",
       R"({"profiles": {"1": {"https://a.example": {"notifications": "allow"}}}})",
       {allowNotes}},
      {"unknown keys and values skipped",
       R"({"version": 9, "profiles": {"1": {"https://a.example": {"notifications": "allow",
           "teleport": "allow", "camera": "maybe", "geolocation": 1}}}})",
       {allowNotes}},
      {"origins the browser would not write skipped",
       R"({"profiles": {"1": {"https://A.example": {"camera": "allow"},
           "file:///": {"camera": "allow"}, "https://a.example/path": {"camera": "deny"},
           "https://a.example": {"notifications": "allow"}}}})",
       {allowNotes}},
      {"profile ids that are not numbers skipped",
       R"({"profiles": {"one": {"https://a.example": {"camera": "allow"}},
           "1": {"https://a.example": {"notifications": "allow"}}}})",
       {allowNotes}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SitePermissionStore::fromText(c.text).entries(1), c.profileOne) << c.name;
  }
}

TEST(SitePermissionStoreTest, WritesWhatItReadsBackAndForgetsEmptySites) {
  SitePermissionStore store;
  store.set(1, "https://a.example", "camera", PermissionDecision::allow);
  store.set(1, "https://a.example", "microphone", PermissionDecision::deny);
  store.set(2, "http://127.0.0.1:8080", "notifications", PermissionDecision::allow);
  const SitePermissionStore read = SitePermissionStore::fromText(formatJson(store.toJson()));
  EXPECT_EQ(read.entries(1), store.entries(1));
  EXPECT_EQ(read.entries(2), store.entries(2));
  EXPECT_EQ(read.origins(2, "notifications", PermissionDecision::allow),
            std::vector<std::string>{"http://127.0.0.1:8080"});

  EXPECT_TRUE(store.forget(2, "http://127.0.0.1:8080", "notifications"));
  EXPECT_FALSE(store.forget(2, "http://127.0.0.1:8080", "notifications"));
  EXPECT_EQ(store.profileIds(), std::vector<std::int64_t>{1});
}

TEST(SitePermissionStoreTest, AFullProfileTakesNoNewSiteButChangesOldOnes) {
  SitePermissionStore store;
  for (std::size_t i = 0; i < SitePermissionStore::kMaxEntriesPerProfile; ++i)
    ASSERT_TRUE(store.set(1, "https://s" + std::to_string(i) + ".example", "camera",
                          PermissionDecision::allow));
  EXPECT_FALSE(store.set(1, "https://new.example", "camera", PermissionDecision::allow));
  EXPECT_TRUE(store.set(1, "https://s0.example", "camera", PermissionDecision::deny));
  EXPECT_TRUE(store.set(2, "https://new.example", "camera", PermissionDecision::allow));
}

// The coordinator over the real channel against the stand-in host.
class SitePermissionsTest : public testing::TempHomeTest {
 protected:
  void SetUp() override { config_.profiles = {{1, "Work", "#43A047"}, {2, "Home", "#1E88E5"}}; }

  std::unique_ptr<AppHarness> startApp() {
    auto harness = std::make_unique<AppHarness>(config_);
    harness->start();
    return harness;
  }

  // Opens a tile of the profile and returns its id.
  std::string openTile(AppHarness& harness, std::int64_t profileId) {
    harness.run(harness.app().browserController().openTile(kPage, profileId));
    return *harness.app().tileManager().activeTileId();
  }

  void ask(AppHarness& harness, const std::string& tileId, std::int64_t requestId,
           std::vector<std::string> permissions, const std::string& url = kPage) {
    ValueList names;
    for (std::string& name : permissions) names.emplace_back(std::move(name));
    harness.host.sendEvent("permissionRequest", Value::map({{"tileId", tileId},
                                                            {"requestId", requestId},
                                                            {"url", url},
                                                            {"permissions", std::move(names)}}));
    harness.settle();
  }

  // The host's answers, as "requestId:allow" or "requestId:deny".
  static std::vector<std::string> answers(const AppHarness& harness) {
    std::vector<std::string> list;
    for (const auto& call : harness.host.calls()) {
      if (call.method != "answerPermission") continue;
      list.push_back(std::to_string(call.arguments["requestId"].asInt()) +
                     (call.arguments["allow"].asBool() ? ":allow" : ":deny"));
    }
    return list;
  }

  static constexpr const char* kPage = "http://127.0.0.1:8080/app";
  AppConfig config_;
};

TEST_F(SitePermissionsTest, EachAnswerReachesThePageAndIsRememberedUnlessForThisTimeOnly) {
  struct Case {
    PermissionAnswer answer;
    std::string first;
    // The same request again: answered at once, or asked again (no answer yet).
    std::vector<std::string> again;
    std::optional<PermissionDecision> stored;
  };
  const std::vector<Case> cases = {
      {PermissionAnswer::allow, "1:allow", {"1:allow", "2:allow"}, PermissionDecision::allow},
      {PermissionAnswer::deny, "1:deny", {"1:deny", "2:deny"}, PermissionDecision::deny},
      {PermissionAnswer::allowOnce, "1:allow", {"1:allow"}, std::nullopt},
      {PermissionAnswer::dismiss, "1:deny", {"1:deny"}, std::nullopt},
  };
  for (const Case& c : cases) {
    testing::TempHome home;
    auto harness = startApp();
    const std::string tile = openTile(*harness, 1);
    ask(*harness, tile, 1, {"geolocation"});
    const PendingPermission* pending = harness->app().sitePermissions().pending(tile);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->origin, "http://127.0.0.1:8080");
    EXPECT_EQ(pending->profileId, 1);
    EXPECT_TRUE(answers(*harness).empty()) << "the page waits for the user";

    harness->app().sitePermissions().answer(tile, c.answer);
    harness->settle();
    EXPECT_EQ(answers(*harness), std::vector<std::string>{c.first});
    EXPECT_EQ(harness->app().sitePermissions().pending(tile), nullptr);

    ask(*harness, tile, 2, {"geolocation"});
    EXPECT_EQ(answers(*harness), c.again);
    EXPECT_EQ(harness->app().sitePermissions().pending(tile) != nullptr, !c.stored);

    EXPECT_EQ(SitePermissionStore::fromText(readFileIfExists(sitePermissionsPath()))
                  .decision(1, "http://127.0.0.1:8080", "geolocation"),
              c.stored);
  }
}

TEST_F(SitePermissionsTest, RememberedAcrossARestartPerProfileAndOriginInAPrivateFile) {
  {
    auto harness = startApp();
    const std::string tile = openTile(*harness, 1);
    ask(*harness, tile, 1, {"notifications"});
    harness->app().sitePermissions().answer(tile, PermissionAnswer::allow);
    harness->settle();
  }
  struct stat info {};
  ASSERT_EQ(::stat(sitePermissionsPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto harness = startApp();
  // The grant reaches the host before any page starts.
  ASSERT_FALSE(harness->host.calls().empty());
  const auto& grants =
      std::find_if(harness->host.calls().begin(), harness->host.calls().end(),
                   [](const auto& call) { return call.method == "setNotificationPermissions"; });
  ASSERT_NE(grants, harness->host.calls().end());
  EXPECT_EQ(grants->arguments["profileId"], Value("1"));
  EXPECT_EQ(grants->arguments["allowed"], Value::list({"http://127.0.0.1:8080"}));

  const std::string work = openTile(*harness, 1);
  const std::string home = openTile(*harness, 2);
  ask(*harness, work, 7, {"notifications"});
  EXPECT_EQ(answers(*harness), std::vector<std::string>{"7:allow"});
  ask(*harness, home, 8, {"notifications"});
  EXPECT_NE(harness->app().sitePermissions().pending(home), nullptr) << "another profile asks";
  ask(*harness, work, 9, {"notifications"}, "https://127.0.0.1:8080/");
  EXPECT_NE(harness->app().sitePermissions().pending(work), nullptr) << "another origin asks";
  EXPECT_EQ(answers(*harness), std::vector<std::string>{"7:allow"});
}

TEST_F(SitePermissionsTest, APageCannotQueueRequestsOrAskWithoutEnd) {
  auto harness = startApp();
  const std::string tile = openTile(*harness, 1);
  ask(*harness, tile, 1, {"camera", "microphone"});
  // While one waits, more from the same tile are denied at once.
  for (std::int64_t id = 2; id <= 50; ++id) ask(*harness, tile, id, {"geolocation"});
  EXPECT_EQ(answers(*harness).size(), 49u);
  EXPECT_EQ(harness->app().sitePermissions().pending(tile)->requestId, 1);

  // Dismissed prompts, asked again at once: only a few in a row reach the user.
  harness->host.clearCalls();
  harness->app().sitePermissions().answer(tile, PermissionAnswer::dismiss);
  std::vector<std::int64_t> prompted;
  for (std::int64_t id = 100; id < 110; ++id) {
    ask(*harness, tile, id, {"geolocation"});
    if (const auto* pending = harness->app().sitePermissions().pending(tile)) {
      prompted.push_back(pending->requestId);
      harness->app().sitePermissions().answer(tile, PermissionAnswer::dismiss);
    }
  }
  EXPECT_EQ(prompted, (std::vector<std::int64_t>{100, 101}));
  harness->loop.advance(Milliseconds(SitePermissions::kPromptWindowUs / 1000));
  ask(*harness, tile, 200, {"geolocation"});
  EXPECT_NE(harness->app().sitePermissions().pending(tile), nullptr) << "a later request asks";
}

TEST_F(SitePermissionsTest, RequestsTheAppCannotPlaceAreDenied) {
  struct Case {
    std::string name;
    std::string tile;  // "" : the open tile
    std::vector<std::string> permissions;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"unknown permission", "", {"teleport"}, kPage},
      {"no permission", "", {}, kPage},
      {"local file", "", {"camera"}, "file:///home/user/page.html"},
      {"unknown tile", "t-none", {"camera"}, kPage},
  };
  auto harness = startApp();
  const std::string tile = openTile(*harness, 1);
  std::int64_t id = 0;
  for (const Case& c : cases) {
    harness->host.clearCalls();
    ask(*harness, c.tile.empty() ? tile : c.tile, ++id, c.permissions, c.url);
    EXPECT_EQ(answers(*harness), std::vector<std::string>{std::to_string(id) + ":deny"}) << c.name;
    EXPECT_EQ(harness->app().sitePermissions().pending(tile), nullptr) << c.name;
  }
}

TEST_F(SitePermissionsTest, APromptGoesWithItsPageOrTile) {
  auto harness = startApp();
  const std::string first = openTile(*harness, 1);
  const std::string second = openTile(*harness, 1);
  ask(*harness, first, 1, {"geolocation"});
  ask(*harness, second, 2, {"geolocation"});
  harness->host.sendEvent("permissionWithdrawn", Value::map({{"tileId", first}, {"requestId", 1}}));
  harness->settle();
  EXPECT_EQ(harness->app().sitePermissions().pending(first), nullptr);
  harness->run(harness->app().browserController().closeTile(second));
  EXPECT_EQ(harness->app().sitePermissions().pending(second), nullptr);
}

TEST_F(SitePermissionsTest, SettingsChangeAndForgetAnswers) {
  auto harness = startApp();
  SitePermissions& permissions = harness->app().sitePermissions();
  permissions.change(2, "https://a.example", "notifications", PermissionDecision::allow);
  permissions.change(2, "https://a.example", "camera", PermissionDecision::deny);
  harness->settle();
  EXPECT_EQ(permissions.entries(2).size(), 2u);
  EXPECT_EQ(harness->host.calls().back().method, "setNotificationPermissions");
  permissions.forget(2, "https://a.example", "notifications");
  harness->settle();
  EXPECT_EQ(harness->host.calls().back().arguments["allowed"], Value(ValueList{}));
  EXPECT_EQ(SitePermissionStore::fromText(testing::readTextFile(sitePermissionsPath())).entries(2),
            (std::vector<SitePermissionEntry>{
                {"https://a.example", "camera", PermissionDecision::deny}}));
}

// Page notifications on their way to the desktop.
class WebNotificationsTest : public SitePermissionsTest {
 protected:
  void notify(AppHarness& harness, const std::string& tileId, std::int64_t id,
              const std::string& title, const std::string& body, const std::string& url = kPage) {
    harness.host.sendEvent("webNotification", Value::map({{"tileId", tileId},
                                                          {"notificationId", id},
                                                          {"event", "show"},
                                                          {"url", url},
                                                          {"title", title},
                                                          {"body", body},
                                                          {"pageTitle", "Inbox (3)"}}));
    harness.settle();
  }
  void allowNotifications(AppHarness& harness, std::int64_t profileId) {
    harness.app().sitePermissions().change(profileId, "http://127.0.0.1:8080", "notifications",
                                           PermissionDecision::allow);
  }
};

TEST_F(WebNotificationsTest, OnlyAllowedSitesReachTheDesktopTitledWithPageAndProfile) {
  auto harness = startApp();
  const std::string work = openTile(*harness, 1);
  const std::string home = openTile(*harness, 2);
  allowNotifications(*harness, 1);
  notify(*harness, work, 1, "New mail", "From: Ada\nLine two");
  notify(*harness, home, 2, "Not allowed in this profile", "");
  notify(*harness, work, 3, "Other origin", "", "https://127.0.0.1:8080/");
  ASSERT_EQ(harness->notifier.shown.size(), 1u);
  const DesktopNotification& shown = harness->notifier.shown[0];
  EXPECT_EQ(shown.title, "Inbox (3) · Profile Work");
  EXPECT_EQ(shown.body, "New mail\nFrom: Ada Line two");
  EXPECT_EQ(shown.tileId, work);
  EXPECT_EQ(shown.pageNotificationId, 1);

  harness->host.sendEvent(
      "webNotification", Value::map({{"tileId", work}, {"notificationId", 1}, {"event", "close"}}));
  harness->settle();
  EXPECT_EQ(harness->notifier.withdrawn, std::vector<std::string>{shown.id});
}

TEST_F(WebNotificationsTest, TextIsBoundedAndAFloodIsCut) {
  auto harness = startApp();
  const std::string tile = openTile(*harness, 1);
  allowNotifications(*harness, 1);
  notify(*harness, tile, 1, std::string(10000, 'T'), std::string(100000, 'b'));
  ASSERT_EQ(harness->notifier.shown.size(), 1u);
  EXPECT_LE(codePointCount(harness->notifier.shown[0].body),
            WebNotifications::kMaxTitleCodePoints + 1 + WebNotifications::kMaxBodyCodePoints);
  for (std::int64_t id = 2; id < 100; ++id) notify(*harness, tile, id, "flood", "");
  EXPECT_EQ(harness->notifier.shown.size(), WebNotifications::kNotificationsPerWindow);
  harness->loop.advance(Milliseconds(WebNotifications::kNotificationWindowUs / 1000));
  notify(*harness, tile, 200, "later", "");
  EXPECT_EQ(harness->notifier.shown.back().pageNotificationId, 200);
}

TEST_F(WebNotificationsTest, ABackgroundTileCountsUnreadUntilItsNotificationIsActivated) {
  auto harness = startApp();
  const std::string mail = openTile(*harness, 1);
  const std::string other = openTile(*harness, 1);
  allowNotifications(*harness, 1);
  notify(*harness, mail, 1, "one", "");
  notify(*harness, mail, 2, "two", "");
  notify(*harness, other, 3, "active tile", "");
  EXPECT_EQ(harness->app().webNotifications().unread(mail), 2);
  EXPECT_EQ(harness->app().webNotifications().unread(other), 0) << "seen where it came from";

  harness->host.clearCalls();
  harness->app().activateWebNotification(mail, 2);
  harness->settle();
  EXPECT_EQ(harness->app().tileManager().activeTileId(), mail);
  EXPECT_EQ(harness->app().webNotifications().unread(mail), 0);
  // The tile it made active is the one whose dialogs may show.
  EXPECT_EQ(harness->host.callSummary(),
            (std::vector<std::string>{"setActiveTile " + mail, "notificationClicked " + mail}));
  EXPECT_EQ(harness->host.calls().back().arguments["notificationId"], Value(2));
}

}  // namespace
}  // namespace quill
