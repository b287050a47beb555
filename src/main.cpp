#include <cstdio>
#include <exception>

#include "core/config/app_config.h"
#include "core/config/app_info_config.h"
#include "core/config/settings_loader.h"
#include "core/utils/debug_log.h"

int main() {
  using namespace quill;
  try {
    // Start-up order: settings, then application information, then the logging switch.
    Task<Json> settingsTask = loadSettingsJson();
    const AppConfig config = AppConfig::fromJson(settingsTask.get(), resolveSettingsPath());
    Task<AppInfoConfig> infoTask = loadAppInfoConfig();
    const AppInfoConfig appInfo = infoTask.get();
    if (!appInfo.logging.enabled) setDebugLogSink([](std::string_view) {});

    debugLog("[Startup] Quill Browser " + appInfo.version + ", settings at " +
             resolveSettingsPath() + ", " + std::to_string(config.profiles.size()) +
             " profiles, up to " + std::to_string(config.layout.tiles) + " tiles");
    std::fprintf(stderr,
                 "Quill Browser %s: configuration loaded. The browser window arrives with a "
                 "later change.\n",
                 appInfo.version.c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Quill Browser could not start: %s\n", error.what());
    return 1;
  }
}
