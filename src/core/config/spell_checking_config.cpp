/*
 * Reads the spell checking languages from the settings, keeping the usable names in the order they
 * were written.
 */
#include "core/config/spell_checking_config.h"

#include <algorithm>

#include "base/utils/debug_log.h"
#include "core/config/json_fields.h"

namespace quill {
namespace {

// A dictionary name the engine can look up: letters, digits, "_" and "-", as in "pt_BR".
bool isDictionaryName(const std::string& name) {
  // Plain ASCII ranges, so a name holding "/", "." or an accented letter fails whatever the
  // locale.
  return !name.empty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

}  // namespace

SpellCheckingConfig SpellCheckingConfig::fromJson(const Json& object) {
  const JsonFields fields(object, "spellChecking");
  SpellCheckingConfig config;
  const Json* languages = fields.array("languages");
  if (!languages) return config;
  for (const Json& language : *languages) {
    // A value of the wrong type throws, while an unusable name is logged and skipped. Repeats and
    // names past the limit are dropped without a log line: ["en_US", "en_US", "de"] gives "en_US"
    // and "de".
    if (!language.is_string()) throw ConfigTypeError(fields.keyPath("languages") + "[]", "text");
    const std::string name = language.get<std::string>();
    if (!isDictionaryName(name)) {
      debugLog("Settings: spell checking language \"" + name.substr(0, 40) + "\" ignored");
    } else if (config.languages.size() < kMostLanguages &&
               std::find(config.languages.begin(), config.languages.end(), name) ==
                   config.languages.end()) {
      config.languages.push_back(name);
    }
  }
  return config;
}

}  // namespace quill
