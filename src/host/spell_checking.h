#pragma once

#include <webkit/webkit.h>

#include <string>
#include <vector>

namespace quill {

// Spell checking of the pages' text fields (the engine's, through Enchant), in the languages
// the user chose, else the desktop's; the page's context menu then offers suggestions. A
// language without an installed dictionary marks nothing.
class SpellChecking {
 public:
  // The languages of the user's locale as dictionaries name them ("en_US", "de"), with
  // "en_US" where the locale names none (C, POSIX).
  static std::vector<std::string> desktopLanguages();

  // None: the desktop's languages.
  void setLanguages(std::vector<std::string> languages) { languages_ = std::move(languages); }
  void prepareContext(WebKitWebContext* context) const;

 private:
  std::vector<std::string> languages_;
};

}  // namespace quill
