/*
 * Changes settings.json by merging new values into what the file holds, then puts the merged
 * result in force. Both saves take the same path: read and merge first, so a file that cannot be
 * used ends in an exception before a write is started; hand the write to the save tracker; then
 * build the configuration from the same merged JSON and wait for the apply callback.
 */
#include "core/app/settings_writer.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quill {
namespace {

Task<Json> readSettingsWithKeys(FileQueue& files, KeyBindings keys) {
  JsonFileContent content = co_await readSettingsForRewrite(files);
  using Status = JsonFileContent::Status;
  // Merging into a failed reading would drop the settings already in the file, so these states
  // stop the save.
  if (content.status == Status::invalid || content.status == Status::unreadable ||
      content.status == Status::notAnObject)
    throw std::runtime_error("settings.json cannot be read, so it is not rewritten: " +
                             content.problem);
  Json settings = std::move(content.object);
  // A missing or null "keys" counts as an empty object and is filled in, while a list or a string
  // there throws instead of being overwritten.
  const bool present = settings.contains("keys") && !settings["keys"].is_null();
  if (present && !settings["keys"].is_object())
    throw std::runtime_error("settings.json: \"keys\" is not an object; not rewritten");
  settings["keys"] = keys.mergedInto(present ? settings["keys"] : Json::object());
  co_return settings;
}

Task<void> saveSettingsWithKeys(FileQueue& files, KeyBindings keys) {
  Task<Json> merging = readSettingsWithKeys(files, std::move(keys));
  Json settings = co_await merging;
  co_await saveSettingsJson(files, std::move(settings));
}

}  // namespace

SettingsWriter::SettingsWriter(FileQueue& files, SaveTracker& saves, ExternalLinks& links,
                               std::function<Task<void>(AppConfig)> apply)
    : files_(files), saves_(saves), links_(links), apply_(std::move(apply)) {}

Task<void> SettingsWriter::saveFromDialog(SettingsDraft draft) {
  const std::string path = resolveSettingsPath();
  Task<Json> merging = readSettingsMergedWith(files_, draft);
  Json settings = co_await merging;
  // A failed write leaves the settings in force for this run and is tried again until it works.
  // The first attempt writes what was just merged; a retry merges again with the file as it is
  // then.
  auto justMerged = std::make_shared<std::optional<Json>>(settings);
  saves_.start(SavedData::settings, path, [this, draft, justMerged] {
    // The exchange empties the shared slot, so the first call gets the merged JSON and later calls
    // find nothing and merge anew.
    if (std::optional<Json> merged = std::exchange(*justMerged, std::nullopt))
      return saveSettingsJson(files_, std::move(*merged));
    return saveSettingsMergedWith(files_, draft);
  });
  AppConfig config = AppConfig::fromJson(settings, path);
  Task<void> applying = apply_(std::move(config));
  co_await applying;
}

Task<void> SettingsWriter::saveKeys(KeyBindings keys) {
  const std::string path = resolveSettingsPath();
  Task<Json> merging = readSettingsWithKeys(files_, keys);
  Json settings = co_await merging;
  auto justMerged = std::make_shared<std::optional<Json>>(settings);
  // The keys are captured by value because a retry can run after this coroutine has ended; the
  // writer itself must still exist then.
  saves_.start(SavedData::settings, path, [this, keys, justMerged] {
    if (std::optional<Json> merged = std::exchange(*justMerged, std::nullopt))
      return saveSettingsJson(files_, std::move(*merged));
    return saveSettingsWithKeys(files_, keys);
  });
  Task<void> applying = apply_(AppConfig::fromJson(settings, path));
  co_await applying;
}

Task<void> SettingsWriter::openSettingsFile() {
  const std::string path = resolveSettingsPath();
  co_await ensureSettingsFile(path);
  links_.openFile(path, "settings file");
}

}  // namespace quill
