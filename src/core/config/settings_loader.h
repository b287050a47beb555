#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/async/task.h"
#include "base/utils/json.h"
#include "core/config/app_config.h"
#include "core/config/packaged_assets.h"

namespace quill {

class FileQueue;

// What reading a JSON file found. `object` is the file's top-level object, else empty.
struct JsonFileContent {
  enum class Status { missing, blank, object, notAnObject, invalid, unreadable };
  Status status = Status::missing;
  Json object = Json::object();
  std::string problem;  // why the file was invalid or unreadable
};

JsonFileContent readJsonObjectFile(const std::string& path);
// The same for text already read (nothing: the file did not exist).
JsonFileContent parseJsonObjectText(const std::optional<std::string>& text);

// "$HOME/.config/com.larkspire.quillbrowser/settings.json", or "config/settings.json" relative
// to the working directory when HOME is unset or empty.
std::string resolveSettingsPath();
// Directory of the settings file; the session and history files live there too.
std::string settingsDirectory();

// Creates the settings file when it is missing: a copy of "config/config.json" from the
// working directory, else the packaged settings, else the built-in default text.
Task<void> ensureSettingsFile(std::string path, const AssetSource& assets = packagedAssets());

// The file's top-level object; empty when the file is missing, blank, not an object, or not
// valid JSON (the last is logged with the file's path).
Task<Json> loadJsonFile(std::string path);

Task<Json> loadSettingsJson(const AssetSource& assets = packagedAssets());

// The settings file's content for a rewrite, read away from the loop; a missing file reads as
// what ensureSettingsFile() would create.
Task<JsonFileContent> readSettingsForRewrite(FileQueue& files,
                                             const AssetSource& assets = packagedAssets());
// Writes away from the loop. Throws when the file cannot be written; the previous file then
// stays intact.
Task<void> saveSettingsJson(FileQueue& files, Json object);

std::string defaultSettingsJson();

// What one commit of the settings dialog hands to the coordinator.
struct SettingsDraft {
  std::string themeMode;
  std::int64_t tiles = 1;
  std::vector<ProfileConfig> profiles;
  std::string searchUrl;
  // "history" "shareAcrossProfiles".
  bool shareHistory = false;
  // "bookmarks" "shareAcrossProfiles".
  bool shareBookmarks = false;
  bool operator==(const SettingsDraft&) const = default;
};

// The settings object with the dialog's values put in; every key the dialog does not show
// stays as it was. Throws std::runtime_error when "layout" or "search" holds something
// other than an object, or "history" does and sharing is switched on: rewriting it would destroy
// what the user wrote there.
Json mergeSettingsDraft(Json settings, const SettingsDraft& draft);
// The settings file as it is now, read away from the loop, with the dialog's values put in.
// Throws std::runtime_error when the file cannot be read as settings: rewriting it would destroy
// everything the dialog does not show.
Task<Json> readSettingsMergedWith(FileQueue& files, SettingsDraft draft);
// Reads and merges as above, then writes the result. Merging at the moment of writing keeps
// what was edited in the file by hand since an earlier attempt failed.
Task<void> saveSettingsMergedWith(FileQueue& files, SettingsDraft draft);

}  // namespace quill
