#pragma once

#include <glibmm/main.h>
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

  // A few seconds: the start's first pages have loaded by then on a slow machine.
  static constexpr unsigned int kDefaultDelayMs = 3000;

  explicit SpellChecking(unsigned int delayMs = kDefaultDelayMs) : delayMs_(delayMs) {}
  ~SpellChecking();
  SpellChecking(const SpellChecking&) = delete;
  SpellChecking& operator=(const SpellChecking&) = delete;

  // None: the desktop's languages.
  void setLanguages(std::vector<std::string> languages) { languages_ = std::move(languages); }
  // Turns spell checking on after the delay, once the loop has nothing else to do: loading a
  // dictionary holds the main thread for 30-60 ms, which the start's pages and frames go before.
  void prepareContext(WebKitWebContext* context);
  // At once: the user has just chosen the languages.
  void turnOn(WebKitWebContext* context) const;

 private:
  unsigned int delayMs_;
  std::vector<std::string> languages_;
  std::vector<sigc::connection> pending_;
};

}  // namespace quill
