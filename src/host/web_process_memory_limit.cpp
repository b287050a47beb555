#include "host/web_process_memory_limit.h"

namespace quill {
namespace {

// The engine's own poll is every 30 s, in which a runaway page takes many gigabytes. It reads
// the process's memory at most once a second anyway.
constexpr double kPollIntervalSeconds = 1.0;
// Fractions of the limit. Trimming starts much later than the engine's defaults (0.33 and 0.5):
// a trim (a full collection, caches dropped) runs at every poll above its threshold, and a poll
// a second would keep slowing a heavy page that is nowhere near a runaway.
constexpr double kConservativeThreshold = 0.8;
constexpr double kStrictThreshold = 0.9;
constexpr double kKillThreshold = 1.0;

}  // namespace

WebProcessMemoryLimit::WebProcessMemoryLimit(unsigned int megabytes)
    : settings_(webkit_memory_pressure_settings_new()) {
  WebKitMemoryPressureSettings* settings = settings_.get();
  webkit_memory_pressure_settings_set_memory_limit(settings, megabytes);
  // Each threshold is checked against the others as it is set: the kill first, then inwards.
  webkit_memory_pressure_settings_set_kill_threshold(settings, kKillThreshold);
  webkit_memory_pressure_settings_set_strict_threshold(settings, kStrictThreshold);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, kConservativeThreshold);
  webkit_memory_pressure_settings_set_poll_interval(settings, kPollIntervalSeconds);
}

GObjectPtr<WebKitWebContext> WebProcessMemoryLimit::newContext() const {
  if (!settings_) return GObjectPtr<WebKitWebContext>(webkit_web_context_new());
  return GObjectPtr<WebKitWebContext>(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", settings_.get(), nullptr)));
}

unsigned int WebProcessMemoryLimit::megabytes() const {
  return settings_ ? webkit_memory_pressure_settings_get_memory_limit(settings_.get()) : 0;
}

}  // namespace quill
