#pragma once

#include <webkit/webkit.h>

#include <memory>

#include "base/utils/gobject_ptr.h"

namespace quill {

// The memory one web process may use. The engine measures its processes and stops one that
// grows past the limit; its view then reports "web-process-terminated" with the memory reason.
// Without a limit the engine only trims memory and never stops a page.
class WebProcessMemoryLimit {
 public:
  WebProcessMemoryLimit() = default;
  explicit WebProcessMemoryLimit(unsigned int megabytes);

  // A web context whose processes keep to the limit (the setting is fixed at construction).
  GObjectPtr<WebKitWebContext> newContext() const;
  unsigned int megabytes() const;

 private:
  struct SettingsFree {
    void operator()(WebKitMemoryPressureSettings* settings) const {
      webkit_memory_pressure_settings_free(settings);
    }
  };
  std::unique_ptr<WebKitMemoryPressureSettings, SettingsFree> settings_;
};

}  // namespace quill
