#pragma once

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <map>
#include <string>
#include <vector>

#include "core/app/settings_dialog_model.h"

namespace quill {

// The settings dialog's spelling languages: the desktop's languages, or the installed
// dictionaries the user ticks. A change is saved and reaches every profile's pages at once.
class SpellingSection : public Gtk::Box {
 public:
  SpellingSection(SettingsDialogModel& model, std::vector<std::string> installed,
                  std::vector<std::string> desktop);
  ~SpellingSection() override;
  SpellingSection(const SpellingSection&) = delete;
  SpellingSection& operator=(const SpellingSection&) = delete;

  // For tests.
  Gtk::CheckButton& desktopChoice() { return desktopChoice_; }
  Gtk::CheckButton* dictionaryChoice(const std::string& name);
  Gtk::Label& note() { return note_; }

 private:
  void refresh();
  void dictionaryToggled(const std::string& name, bool active);
  // What text fields are checked with now.
  std::vector<std::string> languagesInForce() const;

  SettingsDialogModel& model_;
  std::vector<std::string> installed_;
  std::vector<std::string> desktop_;
  Observable::ListenerId listener_;
  Gtk::CheckButton desktopChoice_;
  Gtk::Box dictionaries_{Gtk::Orientation::VERTICAL, 2};
  std::map<std::string, Gtk::CheckButton*> choices_;
  Gtk::Label note_;
  bool updating_ = false;
};

}  // namespace quill
