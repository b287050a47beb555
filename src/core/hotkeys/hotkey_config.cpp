/*
 * Reads the hotkey settings by starting from the struct's defaults and replacing a value only
 * where its field yields one, so an object holding just "enabled": false keeps the 300 ms and 400
 * ms press limits.
 */
#include "core/hotkeys/hotkey_config.h"

#include "core/config/json_fields.h"

namespace quill {

HotkeyConfig HotkeyConfig::fromJson(const Json& object) {
  const JsonFields fields(object, "hotkeys");
  HotkeyConfig config;
  config.enabled = fields.boolean("enabled").value_or(config.enabled);
  config.shortPressMaxMs = fields.integer("short_press_max_ms").value_or(config.shortPressMaxMs);
  config.longPressDelayMs = fields.integer("long_press_delay_ms").value_or(config.longPressDelayMs);
  config.focusSequenceTimeoutMs =
      fields.integer("focus_sequence_timeout_ms").value_or(config.focusSequenceTimeoutMs);
  config.moveSequenceTimeoutMs =
      fields.integer("move_sequence_timeout_ms").value_or(config.moveSequenceTimeoutMs);
  return config;
}

}  // namespace quill
