#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/utils/json.h"

namespace quill {

inline constexpr char kEasyListUrl[] = "https://easylist.to/easylist/easylist.txt";
inline constexpr char kEasyPrivacyUrl[] = "https://easylist.to/easylist/easyprivacy.txt";

// The "contentBlocking" section of the settings: the filter lists every profile with blocking
// uses, and how often the downloaded ones are refreshed.
struct ContentBlockingConfig {
  // "lists": https addresses, refreshed in the background, or file:// paths read at start.
  std::vector<std::string> lists = {kEasyListUrl, kEasyPrivacyUrl};
  // "updateHours", at least 1.
  std::int64_t updateHours = 24;

  static ContentBlockingConfig fromJson(const Json& object);
  bool operator==(const ContentBlockingConfig&) const = default;
};

}  // namespace quill
