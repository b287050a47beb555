#pragma once

#include <string>
#include <vector>

#include "base/utils/json.h"

namespace quill {

// The "spellChecking" section of the settings: the dictionaries text fields are checked with.
struct SpellCheckingConfig {
  // At most this many languages count; each a dictionary's name such as "en_US".
  static constexpr std::size_t kMostLanguages = 8;

  // "languages"; empty: the desktop's languages.
  std::vector<std::string> languages;

  static SpellCheckingConfig fromJson(const Json& object);
  bool operator==(const SpellCheckingConfig&) const = default;
};

}  // namespace quill
