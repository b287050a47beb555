#pragma once

#include <functional>

#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "core/app/external_links.h"
#include "core/config/app_config.h"
#include "core/config/settings_loader.h"
#include "core/notifications/save_tracker.h"

namespace quill {

// Writes the settings dialog's values into settings.json and opens the file for editing.
class SettingsWriter {
 public:
  // `apply` puts a configuration in force.
  SettingsWriter(FileQueue& files, SaveTracker& saves, ExternalLinks& links,
                 std::function<Task<void>(AppConfig)> apply);
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  // Merges the dialog's values into settings.json and puts the result in force. Fails without
  // writing when the file cannot be read as settings (the configuration in force stays).
  Task<void> saveFromDialog(SettingsDraft draft);
  // Writes the keys into settings.json's "keys" section and puts them in force. Fails without
  // writing when the file, or its "keys", cannot be read as settings.
  Task<void> saveKeys(KeyBindings keys);
  // Opens settings.json in the desktop's default application for it.
  Task<void> openSettingsFile();

 private:
  FileQueue& files_;
  SaveTracker& saves_;
  ExternalLinks& links_;
  std::function<Task<void>(AppConfig)> apply_;
};

}  // namespace quill
