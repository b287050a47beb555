/*
 * Finds, creates, reads and rewrites the JSON settings file. loadSettingsJson() works directly on
 * the file: it resolves the path, creates the file when missing, then reads it, with an empty
 * object standing in for unusable content. The save path goes through a FileQueue instead: the
 * file is read again, the draft is merged in and the result written, and content that cannot be
 * used as settings stops the save. Both paths classify text with parseJsonObjectText(), whose
 * status tells a harmless empty result from one that must not be overwritten.
 */
#include "core/config/settings_loader.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "base/utils/debug_log.h"
#include "base/utils/file_queue.h"
#include "base/utils/files.h"
#include "base/utils/text.h"
#include "core/config/app_config.h"

namespace quill {
namespace {

// Relative to the working directory, and a different file from the "config/settings.json" that
// resolveSettingsPath() falls back to.
constexpr const char* kWorkingDirectorySettings = "config/config.json";

void logUnreadableWorkingDirectorySettings(const std::system_error& error) {
  debugLog(std::string("[Config] ") + kWorkingDirectorySettings + ": " + error.what());
}

// The working-directory copy, if there is one that can be read.
std::optional<std::string> readWorkingDirectorySettings() {
  try {
    return readFileIfExists(kWorkingDirectorySettings);
  } catch (const std::system_error& error) {
    logUnreadableWorkingDirectorySettings(error);
    return std::nullopt;
  }
}

// The packaged settings are compiled in; a source without them gets the built-in text. Nothing
// is logged: this runs before the logging switch is known.
std::string packagedOrDefaultSettingsText(const AssetSource& assets) {
  // A source that throws and one that returns nothing both end at defaultSettingsJson().
  try {
    if (auto packaged = assets.loadText("config/settings.json")) return *packaged;
  } catch (const std::exception&) {
    // As if there were none.
  }
  return defaultSettingsJson();
}

// What a new settings file starts from, read through the queue.
Task<std::string> initialSettingsText(FileQueue& files, const AssetSource& assets) {
  // Same order as ensureSettingsFile(), but waiting on the queue instead of blocking. The two must
  // change together, or a rewrite would start from other text than a first load.
  try {
    if (auto copy = co_await files.read(kWorkingDirectorySettings)) co_return std::move(*copy);
  } catch (const std::system_error& error) {
    logUnreadableWorkingDirectorySettings(error);
  }
  co_return packagedOrDefaultSettingsText(assets);
}

}  // namespace

JsonFileContent readJsonObjectFile(const std::string& path) {
  try {
    return parseJsonObjectText(readFileIfExists(path));
  } catch (const std::system_error& error) {
    JsonFileContent content;
    content.status = JsonFileContent::Status::unreadable;
    content.problem = error.what();
    return content;
  }
}

// "[1]" is notAnObject, "{" is invalid, and no text at all stays missing. Unless an object was
// parsed, `object` keeps its empty default, so callers can move it out without checking the
// status.
JsonFileContent parseJsonObjectText(const std::optional<std::string>& text) {
  JsonFileContent content;
  if (!text) return content;
  // White space alone is not valid JSON: without this test an empty file would count as invalid,
  // and readSettingsMergedWith() would refuse to rewrite it.
  if (trimWhitespace(*text).empty()) {
    content.status = JsonFileContent::Status::blank;
    return content;
  }
  try {
    Json value = parseJsonText(*text);
    if (value.is_object()) {
      content.status = JsonFileContent::Status::object;
      content.object = std::move(value);
    } else {
      content.status = JsonFileContent::Status::notAnObject;
    }
  } catch (const JsonSyntaxError& error) {
    content.status = JsonFileContent::Status::invalid;
    content.problem = error.what();
  }
  return content;
}

std::string resolveSettingsPath() {
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/com.larkspire.quillbrowser/settings.json";
  return "config/settings.json";
}

std::string settingsDirectory() {
  return parentDirectory(resolveSettingsPath());
}

Task<void> ensureSettingsFile(std::string path, const AssetSource& assets) {
  // An existing file is left alone even when it is blank or broken.
  if (fileExists(path)) co_return;
  createPrivateDirectories(parentDirectory(path));

  if (auto copy = readWorkingDirectorySettings()) {
    // The copy is written as read, without being parsed, so a mistake in it shows up when the new
    // file is loaded.
    writeFileAtomically(path, *copy);
    co_return;
  }
  writeFileAtomically(path, packagedOrDefaultSettingsText(assets));
}

Task<Json> loadJsonFile(std::string path) {
  JsonFileContent content = readJsonObjectFile(path);
  // Missing, blank and non-object content passes without a log line; `object` is empty in those
  // cases too.
  if (content.status == JsonFileContent::Status::invalid ||
      content.status == JsonFileContent::Status::unreadable) {
    debugLog("[Config] " + path + ": " + content.problem + "; reading it as empty");
  }
  co_return std::move(content.object);
}

Task<Json> loadSettingsJson(const AssetSource& assets) {
  const std::string path = resolveSettingsPath();
  co_await ensureSettingsFile(path, assets);
  co_return co_await loadJsonFile(path);
}

Task<JsonFileContent> readSettingsForRewrite(FileQueue& files, const AssetSource& assets) {
  std::optional<std::string> text;
  try {
    text = co_await files.read(resolveSettingsPath());
  } catch (const std::system_error& error) {
    JsonFileContent content;
    content.status = JsonFileContent::Status::unreadable;
    content.problem = error.what();
    co_return content;
  }
  // Applies to a missing file, not to a blank one: a blank file gives an empty object, so the
  // merge then holds just the draft's values. The starting text is not written to disk here.
  if (!text) text = co_await initialSettingsText(files, assets);
  co_return parseJsonObjectText(text);
}

Task<void> saveSettingsJson(FileQueue& files, Json object) {
  co_await files.write(resolveSettingsPath(), formatJson(object));
}

std::string defaultSettingsJson() {
  Json profiles = Json::array();
  for (const ProfileConfig& profile : ProfileConfig::defaults())
    profiles.push_back(profile.toJson());
  Json settings = Json::object();
  settings["layout"] = Json{{"tiles", 4}, {"custom", Json::object()}};
  settings["profiles"] = std::move(profiles);
  settings["search"] = Json{{"url", kDefaultSearchTemplate}};
  settings["history"] = Json{{"maxEntries", 1000}};
  return formatJson(settings);
}

Task<Json> readSettingsMergedWith(FileQueue& files, SettingsDraft draft) {
  JsonFileContent content = co_await readSettingsForRewrite(files);
  using Status = JsonFileContent::Status;
  if (content.status == Status::invalid || content.status == Status::unreadable ||
      content.status == Status::notAnObject)
    throw std::runtime_error("settings.json cannot be read, so it is not rewritten: " +
                             content.problem);
  co_return mergeSettingsDraft(std::move(content.object), draft);
}

Task<void> saveSettingsMergedWith(FileQueue& files, SettingsDraft draft) {
  Task<Json> merging = readSettingsMergedWith(files, std::move(draft));
  Json settings = co_await merging;
  // Reached after a successful merge; an exception from the merge leaves the file untouched.
  co_await saveSettingsJson(files, std::move(settings));
}

namespace {

// Written only when on or already there, so that a file the dialog saves reads as before
// until the user turns sharing on.
void mergeSharing(Json& settings, const std::string& section, bool shared) {
  // A null section counts as absent. With sharing on, an absent section becomes
  // {"shareAcrossProfiles": true} and a list throws; with sharing off, {"maxEntries": 1000} gains
  // no key, while a key already there is set to false.
  const bool isObject = settings.contains(section) && settings[section].is_object();
  const bool isAbsent = !settings.contains(section) || settings[section].is_null();
  if (shared && !isObject && !isAbsent)
    throw std::runtime_error("settings.json: \"" + section + "\" is not an object; not rewritten");
  if (isObject && settings[section].contains("shareAcrossProfiles"))
    settings[section]["shareAcrossProfiles"] = shared;
  else if (shared)
    settings[section]["shareAcrossProfiles"] = true;
}

}  // namespace

Json mergeSettingsDraft(Json settings, const SettingsDraft& draft) {
  // Null passes because the steps below replace it with an object. `settings` is this function's
  // own value, so an exception part-way, as from mergeSharing(), hands back no half-merged result.
  for (const char* key : {"layout", "search"}) {
    if (settings.contains(key) && !settings[key].is_null() && !settings[key].is_object())
      throw std::runtime_error(std::string("settings.json: \"") + key +
                               "\" is not an object; not rewritten");
  }
  // operator[] adds a missing key as null, which is no object, so one test covers both absent and
  // null.
  if (!settings["layout"].is_object()) settings["layout"] = Json::object();
  settings["layout"]["tiles"] = draft.tiles;
  // A theme written as an object keeps its other keys; a plain text is replaced.
  if (settings.contains("theme") && settings["theme"].is_object())
    settings["theme"]["mode"] = draft.themeMode;
  else
    settings["theme"] = draft.themeMode;
  if (!settings["search"].is_object()) settings["search"] = Json::object();
  settings["search"]["url"] = draft.searchUrl;
  Json profiles = Json::array();
  for (const ProfileConfig& profile : draft.profiles) profiles.push_back(profile.toJson());
  settings["profiles"] = std::move(profiles);
  mergeSharing(settings, "history", draft.shareHistory);
  mergeSharing(settings, "bookmarks", draft.shareBookmarks);
  return settings;
}

}  // namespace quill
