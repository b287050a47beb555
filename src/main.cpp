#include <cstdio>
#include <exception>

#include "core/app/app_startup.h"
#include "core/config/settings_loader.h"
#include "core/utils/debug_log.h"

int main() {
  using namespace quill;
  try {
    Task<StartupConfiguration> startup = loadStartupConfiguration();
    const StartupConfiguration loaded = startup.get();
    debugLog("[Startup] Quill Browser " + loaded.appInfo.version + ", settings at " +
             resolveSettingsPath() + ", " + std::to_string(loaded.config.profiles.size()) +
             " profiles, up to " + std::to_string(loaded.config.layout.tiles) + " tiles");
    std::fprintf(stderr,
                 "Quill Browser %s: configuration loaded. The browser window arrives with a "
                 "later change.\n",
                 loaded.appInfo.version.c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Quill Browser could not start: %s\n", error.what());
    return 1;
  }
}
