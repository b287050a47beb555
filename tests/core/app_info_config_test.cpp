/*
 * Loads the application's own information from a JSON asset and compares it with expected values.
 * In-memory assets stand in for the packaged file in all tests but the last. The table separates
 * input that resets everything to defaults from input where only the odd part is ignored.
 */
#include <gtest/gtest.h>

#include "core/config/app_info_config.h"
#include "test_assets.h"

namespace quill {
namespace {

// Without a text the asset does not exist at all, which is a different case from an asset with
// blank content.
AppInfoConfig loadFrom(std::optional<std::string> text) {
  testing::InMemoryAssets assets =
      text ? testing::InMemoryAssets({{"config/quill.json", *text}}) : testing::InMemoryAssets();
  Task<AppInfoConfig> task = loadAppInfoConfig(assets);
  // No event loop is turned here, so the load must already have finished when it returns its task.
  return task.get();
}

TEST(AppInfoConfig, ReadsAndTrimsEveryValue) {
  const AppInfoConfig info = loadFrom(R"({
    "version": " 1.2.3 ",
    "links": {"home": " https://h.example ", "download": "https://d.example",
              "docs": {"home": "https://docs.example", "config": " https://docs.example/c"},
              "contact": "mailto:a@b.example", "reportBug": "https://bugs.example"},
    "logging": {"enabled": false},
    "api": {"latestVersionUrl": " https://api.example/latest "}
  })");
  EXPECT_EQ(info.version, "1.2.3");
  EXPECT_EQ(info.links, (AppLinks{"https://h.example",
                                  "https://d.example",
                                  {"https://docs.example", "https://docs.example/c"},
                                  "mailto:a@b.example",
                                  "https://bugs.example"}));
  EXPECT_FALSE(info.logging.enabled);
  EXPECT_EQ(info.api.latestVersionUrl, "https://api.example/latest");
}

// A wrong type has two different effects. A number as version, or as a single link, discards the
// whole file, even valid neighbours such as logging. A container of the wrong kind, such as links
// given as text or docs given as 4, is ignored alone and the rest still counts.
TEST(AppInfoConfig, FallbackRules) {
  const AppInfoConfig defaults;
  struct Case {
    const char* what;
    std::optional<std::string> text;
    std::function<bool(const AppInfoConfig&)> holds;
  } cases[] = {
      {"asset missing", std::nullopt, [&](auto& i) { return i == defaults; }},
      {"blank", "  \n", [&](auto& i) { return i == defaults; }},
      {"not an object", "[1]", [&](auto& i) { return i == defaults; }},
      {"invalid JSON", "{\"version\": ", [&](auto& i) { return i == defaults; }},
      {"numeric version discards everything",
       R"({"version": 3, "logging": {"enabled": false}, "api": {"latestVersionUrl": "u"}})",
       [&](auto& i) { return i == defaults; }},
      {"link of wrong type discards everything", R"({"version": "1", "links": {"home": 1}})",
       [&](auto& i) { return i == defaults; }},
      {"links as text are ignored",
       R"({"version": "2", "links": "text", "api": {"latestVersionUrl": "u"}})",
       [](auto& i) {
         // The version before the bad links value and the endpoint after it both survive, so
         // reading goes on past the ignored part.
         return i.version == "2" && i.links == AppLinks{} && i.api.latestVersionUrl == "u";
       }},
      {"logging enabled text stays on", R"({"logging": {"enabled": "false"}})",
       [](auto& i) { return i.logging.enabled; }},
      {"logging false stays on", R"({"logging": false})",
       [](auto& i) { return i.logging.enabled; }},
      {"blank endpoint", R"({"api": {"latestVersionUrl": "   "}})",
       [](auto& i) { return i.api.latestVersionUrl.empty(); }},
      {"docs of wrong kind", R"({"links": {"docs": 4, "home": "h"}})",
       [](auto& i) { return i.links.docs == DocsLinks{} && i.links.home == "h"; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(loadFrom(c.text))) << c.what;
}

// Called without an asset source, the loader reads the real packaged file, so this fails if that
// file is absent, unreadable or has a blank version.
TEST(AppInfoConfig, PackagedFileHasAVersion) {
  Task<AppInfoConfig> task = loadAppInfoConfig();
  const AppInfoConfig info = task.get();
  EXPECT_FALSE(info.version.empty());
  EXPECT_TRUE(info.logging.enabled);
}

}  // namespace
}  // namespace quill
