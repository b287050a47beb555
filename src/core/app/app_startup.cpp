/*
 * Reads both configurations in turn and replaces the log sink only after the second, so messages
 * logged while the settings load are not dropped here.
 */
#include "core/app/app_startup.h"

#include "base/utils/debug_log.h"
#include "core/config/settings_loader.h"

namespace quill {

Task<StartupConfiguration> loadStartupConfiguration(const AssetSource& assets) {
  StartupConfiguration startup;
  Json settings = co_await loadSettingsJson(assets);
  startup.config = AppConfig::fromJson(settings, resolveSettingsPath());
  startup.appInfo = co_await loadAppInfoConfig(assets);
  if (!startup.appInfo.logging.enabled) setDebugLogSink([](std::string_view) {});
  co_return startup;
}

}  // namespace quill
