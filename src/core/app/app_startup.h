#pragma once

#include "base/async/task.h"
#include "core/config/app_config.h"
#include "core/config/app_info_config.h"
#include "core/config/packaged_assets.h"

namespace quill {

struct StartupConfiguration {
  AppConfig config;
  AppInfoConfig appInfo;
};

// The start-up reads: the settings first, then the application information; then the debug log
// is silenced when the application information switches logging off.
Task<StartupConfiguration> loadStartupConfiguration(const AssetSource& assets = packagedAssets());

}  // namespace quill
