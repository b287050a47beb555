/*
 * Reads the filter list settings, replacing a default only where the file gives a usable value.
 */
#include "core/config/content_blocking_config.h"

#include "core/config/json_fields.h"

namespace quill {

ContentBlockingConfig ContentBlockingConfig::fromJson(const Json& object) {
  const JsonFields fields(object, "contentBlocking");
  ContentBlockingConfig config;
  if (const Json* lists = fields.array("lists")) {
    // The file's list replaces the default addresses, so an empty one leaves no lists.
    config.lists.clear();
    for (const Json& entry : *lists) {
      if (entry.is_string()) config.lists.push_back(entry.get<std::string>());
    }
  }
  const std::int64_t hours = fields.truncatedNumber("updateHours").value_or(0);
  if (hours > 0) config.updateHours = hours;
  return config;
}

}  // namespace quill
