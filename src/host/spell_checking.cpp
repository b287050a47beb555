/*
 * Switches on spell checking for a web context, either at once or from a low-priority timer; the
 * timers still waiting are kept in pending_ so that the destructor can cancel them.
 */
#include "host/spell_checking.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "base/utils/spelling_dictionaries.h"

namespace quill {

std::vector<std::string> SpellChecking::desktopLanguages() {
  return desktopSpellingLanguages();
}

SpellChecking::~SpellChecking() {
  for (sigc::connection& pending : pending_) pending.disconnect();
}

void SpellChecking::prepareContext(WebKitWebContext* context) {
  std::erase_if(pending_, [](const sigc::connection& pending) { return !pending.connected(); });
  // The callback holds its own reference to the context and reads languages_ only when it runs, so
  // a choice made during the delay counts.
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
  // WebKit expects a null-terminated array; its pointers borrow from languages.
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  webkit_web_context_set_spell_checking_languages(context, names.data());
}

}  // namespace quill
