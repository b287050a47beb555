#include "host/spell_checking.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace quill {
namespace {

// "de_DE.UTF-8@euro" names the dictionary "de_DE"; "C" and "POSIX" name none.
std::string dictionaryName(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  for (char c : locale) {
    if (!g_ascii_isalpha(c) && c != '_') return {};
  }
  return std::string(locale);
}

}  // namespace

std::vector<std::string> SpellChecking::desktopLanguages() {
  std::vector<std::string> languages;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) {
    const std::string dictionary = dictionaryName(*name);
    if (dictionary.empty() ||
        std::find(languages.begin(), languages.end(), dictionary) != languages.end())
      continue;
    // "en_GB" covers "en": the plain language is kept only where no country came first.
    const bool covered = std::any_of(languages.begin(), languages.end(), [&](const auto& kept) {
      return kept.rfind(dictionary + "_", 0) == 0;
    });
    if (!covered) languages.push_back(dictionary);
  }
  if (languages.empty()) languages.push_back("en_US");
  return languages;
}

SpellChecking::~SpellChecking() {
  for (sigc::connection& pending : pending_) pending.disconnect();
}

void SpellChecking::prepareContext(WebKitWebContext* context) {
  std::erase_if(pending_, [](const sigc::connection& pending) { return !pending.connected(); });
  pending_.push_back(Glib::signal_timeout().connect(
      [this, context = std::shared_ptr<WebKitWebContext>(WEBKIT_WEB_CONTEXT(g_object_ref(context)),
                                                         g_object_unref)] {
        turnOn(context.get());
        return false;
      },
      delayMs_, Glib::PRIORITY_LOW));
}

void SpellChecking::turnOn(WebKitWebContext* context) const {
  const std::vector<std::string> languages = languages_.empty() ? desktopLanguages() : languages_;
  std::vector<const gchar*> names;
  for (const std::string& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  webkit_web_context_set_spell_checking_languages(context, names.data());
}

}  // namespace quill
