#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utils/json.h"
#include "base/utils/proxy_route.h"
#include "core/config/content_blocking_config.h"
#include "core/config/private_profile.h"
#include "core/config/sleeping_tiles_config.h"
#include "core/config/spell_checking_config.h"
#include "core/config/theme_config.h"
#include "core/config/web_process_config.h"
#include "core/hotkeys/hotkey_config.h"
#include "core/hotkeys/key_bindings.h"

namespace quill {

inline constexpr const char* kDefaultSearchTemplate = "https://www.google.com/search?q=%s";

// One place of a custom layout: percentages of the space left after the gaps.
struct TileConfigData {
  double width = 100;
  double height = 100;

  static TileConfigData fromJson(const Json& object, const std::string& keyPath = "");
  bool operator==(const TileConfigData&) const = default;
};

struct CustomLayoutConfig {
  std::vector<std::vector<TileConfigData>> rows;  // top to bottom, each left to right

  static CustomLayoutConfig fromJson(const Json& object, const std::string& keyPath = "");
  bool operator==(const CustomLayoutConfig&) const = default;
};

struct LayoutConfig {
  std::string defaultLayout = "grid";
  std::int64_t tiles = 4;
  // In the order of the settings file.
  std::vector<std::pair<std::string, CustomLayoutConfig>> custom;

  const CustomLayoutConfig* findCustom(std::string_view name) const;
  static LayoutConfig fromJson(const Json& object);
  bool operator==(const LayoutConfig&) const = default;
};

struct SearchConfig {
  std::string url = kDefaultSearchTemplate;

  static SearchConfig fromJson(const Json& object);
  bool operator==(const SearchConfig&) const = default;
};

struct HistoryConfig {
  std::int64_t maxEntries = 1000;  // always at least 1
  // Completion in a tile offers every profile's addresses, not only its own profile's.
  bool shareAcrossProfiles = false;

  static HistoryConfig fromJson(const Json& object);
  bool operator==(const HistoryConfig&) const = default;
};

struct BookmarksConfig {
  // A tile's star and completion offer every profile's bookmarks, not only its own profile's.
  bool shareAcrossProfiles = false;

  static BookmarksConfig fromJson(const Json& object);
  bool operator==(const BookmarksConfig&) const = default;
};

struct ProfileConfig {
  std::int64_t id = 1;
  std::string label = "1";
  std::string color = "#43A047";  // as written in the file
  // Its tiles keep nothing: an ephemeral network session, and nothing written to Quill's files.
  bool isPrivate = false;
  // As written in the file ("proxy"): none for the desktop's settings; see ProxyRoute.
  std::optional<std::string> proxy = std::nullopt;
  std::vector<std::string> proxyIgnoreHosts = {};

  ProxyRoute route() const { return ProxyRoute::parse(proxy, proxyIgnoreHosts); }
  // "contentBlocking": false turns the filter lists and tracking prevention off.
  bool contentBlocking = true;

  static std::vector<ProfileConfig> defaults();
  static ProfileConfig fromJson(const Json& object, const std::string& keyPath = "profiles");
  Json toJson() const;
  // The entry `previous` (the file's entry of this profile) with these values put in; the keys
  // this version does not read stay, in their place.
  Json toJsonOver(Json previous) const;
  bool operator==(const ProfileConfig&) const = default;
};

struct AppConfig {
  LayoutConfig layout;
  HotkeyConfig hotkeys;
  std::vector<ProfileConfig> profiles = ProfileConfig::defaults();  // never empty
  SearchConfig search;
  HistoryConfig history;
  BookmarksConfig bookmarks;
  ThemeConfig theme;
  WebProcessConfig webProcesses;
  ContentBlockingConfig contentBlocking;
  SpellCheckingConfig spellChecking;
  SleepingTilesConfig sleepingTiles;
  // "keys": the user's own key for a command.
  KeyBindings keys;

  const ProfileConfig& defaultProfile() const { return profiles.front(); }
  // A profile that is not configured is not private: its tiles are kept as before.
  bool isPrivateProfile(std::int64_t profileId) const;

  // A section holding a value of the wrong type falls back to its defaults, and one line
  // naming `source` and the key is logged; the other sections still count.
  static AppConfig fromJson(const Json& object, std::string_view source = "settings.json");
  bool operator==(const AppConfig&) const = default;
};

}  // namespace quill
