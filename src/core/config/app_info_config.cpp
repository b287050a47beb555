/*
 * Turns the text of the packaged config file into one record of facts about the program.
 * loadAppInfoConfig fetches the text, appInfoFromText parses it, and AppInfoConfig::fromJson
 * passes each nested object on to the fromJson of its own type. A nested section that is missing
 * or not an object leaves that part at its defaults, but an exception thrown further down is
 * caught in appInfoFromText and costs the whole record.
 */
#include "core/config/app_info_config.h"

#include "base/utils/text.h"
#include "core/config/json_fields.h"

namespace quill {
namespace {

// No value reads as an empty text, the same as one of blanks only, so callers need to test for
// emptiness alone.
std::string trimmedText(const JsonFields& fields, std::string_view key) {
  return std::string(trimWhitespace(fields.text(key).value_or("")));
}

}  // namespace

DocsLinks DocsLinks::fromJson(const Json& object) {
  const JsonFields fields(object, "links.docs");
  return {trimmedText(fields, "home"), trimmedText(fields, "config")};
}

AppLinks AppLinks::fromJson(const Json& object) {
  const JsonFields fields(object, "links");
  AppLinks links;
  links.home = trimmedText(fields, "home");
  links.download = trimmedText(fields, "download");
  const Json* docs = fields.value("docs");
  if (docs && docs->is_object()) links.docs = DocsLinks::fromJson(*docs);
  links.contact = trimmedText(fields, "contact");
  links.reportBug = trimmedText(fields, "reportBug");
  return links;
}

LoggingConfig LoggingConfig::fromJson(const Json& value) {
  LoggingConfig logging;
  if (value.is_object()) {
    auto enabled = value.find("enabled");
    if (enabled != value.end() && enabled->is_boolean()) logging.enabled = enabled->get<bool>();
  }
  return logging;
}

ApiConfig ApiConfig::fromJson(const Json& object) {
  return {trimmedText(JsonFields(object, "api"), "latestVersionUrl")};
}

AppInfoConfig AppInfoConfig::fromJson(const Json& object) {
  const JsonFields fields(object, "");
  AppInfoConfig info;
  info.version = trimmedText(fields, "version");
  const Json* links = fields.value("links");
  if (links && links->is_object()) info.links = AppLinks::fromJson(*links);
  const Json* logging = fields.value("logging");
  // A null value stands in for a missing section: it is not an object, so logging stays enabled.
  info.logging = LoggingConfig::fromJson(logging ? *logging : Json());
  const Json* api = fields.value("api");
  if (api && api->is_object()) info.api = ApiConfig::fromJson(*api);
  return info;
}

AppInfoConfig appInfoFromText(const std::optional<std::string>& text) {
  try {
    // No file and a blank file are answered here, without parsing.
    if (!text || trimWhitespace(*text).empty()) return AppInfoConfig{};
    const Json value = parseJsonText(*text);
    return value.is_object() ? AppInfoConfig::fromJson(value) : AppInfoConfig{};
  } catch (const std::exception&) {
    // A fault anywhere discards the whole file.
    return AppInfoConfig{};
  }
}

Task<AppInfoConfig> loadAppInfoConfig(const AssetSource& assets) {
  co_return appInfoFromText(assets.loadText("config/quill.json"));
}

}  // namespace quill
