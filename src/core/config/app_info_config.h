#pragma once

#include <optional>
#include <string>

#include "base/async/task.h"
#include "base/utils/json.h"
#include "core/config/packaged_assets.h"

namespace quill {

// Facts about the program from the packaged "config/quill.json". Empty texts mean "not
// configured".
struct DocsLinks {
  std::string home;
  std::string config;

  static DocsLinks fromJson(const Json& object);
  bool operator==(const DocsLinks&) const = default;
};

struct AppLinks {
  std::string home;
  std::string download;
  DocsLinks docs;
  std::string contact;
  std::string reportBug;

  static AppLinks fromJson(const Json& object);
  bool operator==(const AppLinks&) const = default;
};

struct LoggingConfig {
  bool enabled = true;

  // Takes any value: only {"enabled": false} switches logging off.
  static LoggingConfig fromJson(const Json& value);
  bool operator==(const LoggingConfig&) const = default;
};

struct ApiConfig {
  std::string latestVersionUrl;  // empty: no update check

  static ApiConfig fromJson(const Json& object);
  bool operator==(const ApiConfig&) const = default;
};

struct AppInfoConfig {
  std::string version;
  AppLinks links;
  LoggingConfig logging;
  ApiConfig api;

  // Throws ConfigTypeError when a text value has another type.
  static AppInfoConfig fromJson(const Json& object);
  bool operator==(const AppInfoConfig&) const = default;
};

// The record in the file's text (nothing: no file); never fails.
AppInfoConfig appInfoFromText(const std::optional<std::string>& text);
// Never fails: a missing, empty or malformed file gives the all-default record.
Task<AppInfoConfig> loadAppInfoConfig(const AssetSource& assets = packagedAssets());

}  // namespace quill
