#include "core/app/settings_writer.h"

#include <memory>
#include <optional>
#include <utility>

namespace quill {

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
    if (std::optional<Json> merged = std::exchange(*justMerged, std::nullopt))
      return saveSettingsJson(files_, std::move(*merged));
    return saveSettingsMergedWith(files_, draft);
  });
  AppConfig config = AppConfig::fromJson(settings, path);
  Task<void> applying = apply_(std::move(config));
  co_await applying;
}

Task<void> SettingsWriter::openSettingsFile() {
  const std::string path = resolveSettingsPath();
  co_await ensureSettingsFile(path);
  links_.openFile(path, "settings file");
}

}  // namespace quill
