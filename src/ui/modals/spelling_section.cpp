/*
 * Lets the user pick spelling languages, with the settings model as the only store of the choice.
 * An empty list in the model stands for the desktop's languages, and a non-empty one is the user's
 * own selection. Ticks go to the model, and its listener calls refresh(), which sets every check
 * button from the model again; updating_ keeps those programmatic changes from being taken for
 * clicks.
 */
#include "ui/modals/spelling_section.h"

#include <glib/gi18n.h>

#include <algorithm>

namespace quill {
namespace {

// The separator goes before a name once there is text: "en_US" and "de_DE" give "en_US, de_DE".
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

SpellingSection::SpellingSection(SettingsDialogModel& model, std::vector<std::string> installed,
                                 std::vector<std::string> desktop)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6),
      model_(model),
      installed_(std::move(installed)),
      desktop_(std::move(desktop)) {
  add_css_class("quill-spelling-section");
  desktopChoice_.set_label(
      Glib::ustring::compose(_("The desktop's languages (%1)"), joined(desktop_)));
  desktopChoice_.signal_toggled().connect([this] {
    if (updating_) return;
    // Leaving the desktop's languages starts from them, so nothing changes until a tick.
    model_.setSpellingLanguages(desktopChoice_.get_active() ? std::vector<std::string>()
                                                            : languagesInForce());
  });
  append(desktopChoice_);
  for (const std::string& name : installed_) {
    auto* choice = Gtk::make_managed<Gtk::CheckButton>(name);
    choice->set_margin_start(24);
    choice->signal_toggled().connect([this, name, choice] {
      if (!updating_) dictionaryToggled(name, choice->get_active());
    });
    choices_[name] = choice;
    dictionaries_.append(*choice);
  }
  append(dictionaries_);
  note_.set_xalign(0);
  note_.set_wrap(true);
  note_.add_css_class("quill-muted");
  note_.set_text(installed_.empty()
                     ? _("No dictionaries are installed: install the hunspell package of each "
                         "language (hunspell-en-us, hunspell-de-de, hunspell-fr, …).")
                     : _("More languages: install their hunspell packages (hunspell-de-de, "
                         "hunspell-fr, …)."));
  append(note_);
  listener_ = model_.addListener([this] { refresh(); });
  refresh();
}

SpellingSection::~SpellingSection() {
  model_.removeListener(listener_);
}

// Null when no installed dictionary has that name.
Gtk::CheckButton* SpellingSection::dictionaryChoice(const std::string& name) {
  const auto it = choices_.find(name);
  return it == choices_.end() ? nullptr : it->second;
}

std::vector<std::string> SpellingSection::languagesInForce() const {
  return model_.spellingLanguages().empty() ? desktop_ : model_.spellingLanguages();
}

// Edits a copy of the languages in force, so the first change starts from the desktop's. With
// en_US and de_DE from the desktop, unticking de_DE stores just en_US; unticking that too stores
// an empty list. Languages without an installed dictionary have no button here but stay in the
// list.
void SpellingSection::dictionaryToggled(const std::string& name, bool active) {
  std::vector<std::string> languages = languagesInForce();
  const auto at = std::find(languages.begin(), languages.end(), name);
  if (active && at == languages.end()) languages.push_back(name);
  if (!active && at != languages.end()) languages.erase(at);
  // Nothing ticked is no choice: the desktop's languages again.
  model_.setSpellingLanguages(std::move(languages));
}

void SpellingSection::refresh() {
  // set_active() emits toggled at once, so without this flag the loop would write half-updated
  // choices back to the model.
  updating_ = true;
  const bool desktop = model_.spellingLanguages().empty();
  desktopChoice_.set_active(desktop);
  // Taken once before the loop, so all buttons are judged against the same list; its size also
  // counts languages that have no button.
  const std::vector<std::string> inForce = languagesInForce();
  for (const auto& [name, choice] : choices_) {
    choice->set_active(std::find(inForce.begin(), inForce.end(), name) != inForce.end());
    // At most this many count; the rest are offered once one is unticked.
    choice->set_sensitive(choice->get_active() ||
                          inForce.size() < SpellCheckingConfig::kMostLanguages);
  }
  updating_ = false;
}

}  // namespace quill
