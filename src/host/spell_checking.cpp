#include "host/spell_checking.h"

#include "base/utils/spelling_dictionaries.h"

namespace quill {

std::vector<std::string> SpellChecking::desktopLanguages() {
  return desktopSpellingLanguages();
}

void SpellChecking::prepareContext(WebKitWebContext* context) const {
  const std::vector<std::string> languages = languages_.empty() ? desktopLanguages() : languages_;
  std::vector<const gchar*> names;
  for (const std::string& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  webkit_web_context_set_spell_checking_languages(context, names.data());
}

}  // namespace quill
