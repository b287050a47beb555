/*
 * Builds the settings from a parsed JSON object and turns single profiles back into JSON.
 * AppConfig::fromJson reads the top-level sections one by one through readSection, which catches a
 * type error, so a malformed section falls back to its defaults and the others still count. The
 * section readers throw ConfigTypeError with the path of the bad value, such as "profiles[1]", and
 * fill in defaults for missing keys. In the other direction, toJson writes a profile afresh and
 * toJsonOver merges it into an existing object.
 */
#include "core/config/app_config.h"

#include <algorithm>

#include "base/utils/debug_log.h"
#include "base/utils/text.h"
#include "core/config/json_fields.h"

namespace quill {
namespace {

// Static, so that the reference sectionObject returns stays valid after the call.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

// Reads one top-level section; on a type error logs the key and keeps the default.
template <typename Section, typename Read>
void readSection(Section& section, std::string_view name, std::string_view source, Read read) {
  // The section is assigned only after read() has returned, so a throw halfway leaves it
  // untouched. Exceptions other than ConfigTypeError pass on to the caller.
  try {
    section = read();
  } catch (const ConfigTypeError& error) {
    debugLog("[Config] " + std::string(source) + ": " + error.what() + "; using the default \"" +
             std::string(name) + "\" settings");
  }
}

// A missing or empty list gives the default profiles, so the result has at least one entry. A
// single bad entry rejects the whole list: with a valid profiles[0] and a number as profiles[1],
// the throw discards both.
std::vector<ProfileConfig> readProfiles(const JsonFields& fields) {
  const Json* list = fields.array("profiles");
  if (!list) return ProfileConfig::defaults();
  std::vector<ProfileConfig> profiles;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const std::string keyPath = "profiles[" + std::to_string(i) + "]";
    if (!(*list)[i].is_object()) throw ConfigTypeError(keyPath, "an object");
    profiles.push_back(ProfileConfig::fromJson((*list)[i], keyPath));
  }
  return profiles.empty() ? ProfileConfig::defaults() : profiles;
}

// Missing or null sections read as empty objects.
const Json& sectionObject(const JsonFields& fields, std::string_view key) {
  const Json* object = fields.object(key);
  return object ? *object : emptyObject();
}

}  // namespace

// A key left out keeps the member's initial value, so {"width": 2} changes the width alone.
TileConfigData TileConfigData::fromJson(const Json& object, const std::string& keyPath) {
  const JsonFields fields(object, keyPath);
  TileConfigData tile;
  tile.width = fields.number("width").value_or(tile.width);
  tile.height = fields.number("height").value_or(tile.height);
  return tile;
}

// Reads "tiles" as an array of rows, each an array of tile objects: [[{}, {}], [{}]] gives a row
// of two tiles and a row of one. An empty inner array stays as an empty row. The indexes in an
// error path count from 0, so a bad second tile in the first row is reported at [0][1].
CustomLayoutConfig CustomLayoutConfig::fromJson(const Json& object, const std::string& keyPath) {
  const JsonFields fields(object, keyPath);
  CustomLayoutConfig layout;
  const Json* rows = fields.array("tiles");
  if (!rows) return layout;
  for (std::size_t r = 0; r < rows->size(); ++r) {
    const std::string rowPath = fields.keyPath("tiles") + "[" + std::to_string(r) + "]";
    const Json& row = (*rows)[r];
    if (!row.is_array()) throw ConfigTypeError(rowPath, "an array");
    std::vector<TileConfigData> tiles;
    for (std::size_t t = 0; t < row.size(); ++t) {
      const std::string tilePath = rowPath + "[" + std::to_string(t) + "]";
      if (!row[t].is_object()) throw ConfigTypeError(tilePath, "an object");
      tiles.push_back(TileConfigData::fromJson(row[t], tilePath));
    }
    layout.rows.push_back(std::move(tiles));
  }
  return layout;
}

// The name must match exactly, and null means there is no such layout. The pointer leads into the
// custom list, so it must not be kept while that list changes or after the config has gone.
const CustomLayoutConfig* LayoutConfig::findCustom(std::string_view name) const {
  auto it = std::find_if(custom.begin(), custom.end(),
                         [name](const auto& entry) { return entry.first == name; });
  return it == custom.end() ? nullptr : &it->second;
}

// An error in one custom layout leaves this function and costs the whole section, including valid
// "default" and "tiles" values.
LayoutConfig LayoutConfig::fromJson(const Json& object) {
  const JsonFields fields(object, "layout");
  LayoutConfig config;
  if (const Json* custom = fields.object("custom")) {
    for (const auto& [name, value] : custom->items()) {
      const std::string keyPath = fields.keyPath("custom") + "." + name;
      if (!value.is_object()) throw ConfigTypeError(keyPath, "an object");
      config.custom.emplace_back(name, CustomLayoutConfig::fromJson(value, keyPath));
    }
  }
  config.defaultLayout = fields.text("default").value_or(config.defaultLayout);
  config.tiles = fields.integer("tiles").value_or(config.tiles);
  return config;
}

SearchConfig SearchConfig::fromJson(const Json& object) {
  const JsonFields fields(object, "search");
  SearchConfig config;
  if (auto url = fields.text("url")) {
    // The view points into url's text, so it is copied into the config before url goes. A value of
    // spaces alone trims to nothing and keeps the default address.
    const std::string_view trimmed = trimWhitespace(*url);
    if (!trimmed.empty()) config.url = std::string(trimmed);
  }
  return config;
}

HistoryConfig HistoryConfig::fromJson(const Json& object) {
  const JsonFields fields(object, "history");
  HistoryConfig config;
  // A missing value reads as 0, and the test below lets only positive numbers replace the default:
  // 500 is taken, 0 and -5 are not.
  const std::int64_t maxEntries = fields.truncatedNumber("maxEntries").value_or(0);
  if (maxEntries > 0) config.maxEntries = maxEntries;
  config.shareAcrossProfiles = fields.boolean("shareAcrossProfiles").value_or(false);
  return config;
}

BookmarksConfig BookmarksConfig::fromJson(const Json& object) {
  const JsonFields fields(object, "bookmarks");
  BookmarksConfig config;
  config.shareAcrossProfiles = fields.boolean("shareAcrossProfiles").value_or(false);
  return config;
}

// The ids must stay distinct, since isPrivateProfile finds a profile by its id.
std::vector<ProfileConfig> ProfileConfig::defaults() {
  return {{1, "Personal", "#43A047"}, {2, "Work", "#1E88E5"}};
}

ProfileConfig ProfileConfig::fromJson(const Json& object, const std::string& keyPath) {
  const JsonFields fields(object, keyPath);
  ProfileConfig profile;
  profile.id = fields.integer("id").value_or(profile.id);
  profile.label = fields.text("label").value_or(profile.label);
  profile.color = fields.text("color").value_or(profile.color);
  profile.isPrivate = fields.boolean("private").value_or(false);
  profile.proxy = fields.text("proxy");
  if (const Json* hosts = fields.array("proxyIgnoreHosts")) {
    // Entries that are not strings are skipped without an error, so ["localhost", 5] gives one
    // host.
    for (const Json& host : *hosts) {
      if (host.is_string()) profile.proxyIgnoreHosts.push_back(host.get<std::string>());
    }
  }
  // Blocking is on unless the file says false, which is why toJson writes this key only when it is
  // off.
  profile.contentBlocking = fields.boolean("contentBlocking").value_or(true);
  return profile;
}

Json ProfileConfig::toJson() const {
  Json object{{"id", id}, {"label", label}, {"color", color}};
  // Written only when set: a file without them reads as before.
  if (isPrivate) object["private"] = true;
  // Tests whether a proxy is set, not whether it has text: an empty string is written too.
  if (proxy) object["proxy"] = *proxy;
  if (!proxyIgnoreHosts.empty()) object["proxyIgnoreHosts"] = proxyIgnoreHosts;
  if (!contentBlocking) object["contentBlocking"] = false;
  return object;
}

// Keeps the keys of the previous object that toJson does not know. For a profile that is no longer
// private, {"private": true, "note": "x"} loses "private", keeps "note" and gets the current id,
// label and color. Anything but an object is replaced outright.
Json ProfileConfig::toJsonOver(Json previous) const {
  if (!previous.is_object()) return toJson();
  // Those toJson() leaves out when unset go, so that what the dialog turned off stays off.
  for (const char* key : {"private", "proxy", "proxyIgnoreHosts", "contentBlocking"})
    previous.erase(key);
  Json values = toJson();
  for (auto& [key, value] : values.items()) previous[key] = std::move(value);
  return previous;
}

// An unknown id answers false. If several profiles share an id, one private entry among them is
// enough for true.
bool AppConfig::isPrivateProfile(std::int64_t profileId) const {
  return std::any_of(profiles.begin(), profiles.end(), [&](const ProfileConfig& profile) {
    return profile.id == profileId && profile.isPrivate;
  });
}

AppConfig AppConfig::fromJson(const Json& object, std::string_view source) {
  const JsonFields fields(object, "");
  AppConfig config;
  // Each read sits in a lambda so that it runs inside readSection's try. Called out here, a type
  // error from it would end the loading of all sections.
  readSection(config.profiles, "profiles", source, [&] { return readProfiles(fields); });
  readSection(config.layout, "layout", source,
              [&] { return LayoutConfig::fromJson(sectionObject(fields, "layout")); });
  readSection(config.hotkeys, "hotkeys", source,
              [&] { return HotkeyConfig::fromJson(sectionObject(fields, "hotkeys")); });
  readSection(config.search, "search", source,
              [&] { return SearchConfig::fromJson(sectionObject(fields, "search")); });
  readSection(config.history, "history", source,
              [&] { return HistoryConfig::fromJson(sectionObject(fields, "history")); });
  readSection(config.bookmarks, "bookmarks", source,
              [&] { return BookmarksConfig::fromJson(sectionObject(fields, "bookmarks")); });
  // The theme is handed over as whatever kind of JSON value it is, and as null when missing,
  // instead of going through sectionObject; ThemeConfig decides which kinds it accepts.
  const Json* theme = fields.value("theme");
  readSection(config.theme, "theme", source,
              [&] { return ThemeConfig::fromJson(theme ? *theme : Json()); });
  readSection(config.webProcesses, "webProcesses", source,
              [&] { return WebProcessConfig::fromJson(sectionObject(fields, "webProcesses")); });
  readSection(config.contentBlocking, "contentBlocking", source, [&] {
    return ContentBlockingConfig::fromJson(sectionObject(fields, "contentBlocking"));
  });
  readSection(config.spellChecking, "spellChecking", source, [&] {
    return SpellCheckingConfig::fromJson(sectionObject(fields, "spellChecking"));
  });
  readSection(config.sleepingTiles, "sleepingTiles", source, [&] {
    return SleepingTilesConfig::fromJson(sectionObject(fields, "sleepingTiles"));
  });
  readSection(config.keys, "keys", source,
              [&] { return KeyBindings::fromJson(sectionObject(fields, "keys"), source); });
  return config;
}

}  // namespace quill
