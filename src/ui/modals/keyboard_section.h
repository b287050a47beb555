#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "core/hotkeys/keyboard_hub.h"

namespace quill {

// The settings' "Keyboard": every command with its key. A click on a key records the next one
// pressed; a key another command holds is named and moves only when the user says so, and a key
// that keeps its own meaning is refused. A row's reset gives back the default key, and one
// button takes the keys of other browsers.
class KeyboardSection : public Gtk::Box {
 public:
  // Writes the keys and puts them in force; the rows follow the hub once they are.
  using Save = std::function<void(KeyBindings keys)>;

  KeyboardSection(KeyboardHub& keyboard, Save saveKeys);
  ~KeyboardSection() override;

  // For tests.
  Gtk::Button& keyButton(KeyCommand command) { return *keyButtons_.at(command); }
  Gtk::Button& resetButton(KeyCommand command) { return *resetButtons_.at(command); }
  Gtk::Button& otherBrowsersButton() { return otherBrowsers_; }
  Gtk::Label& note() { return note_; }
  Gtk::Button& takeKeyButton() { return takeKey_; }
  Gtk::Button& keepKeyButton() { return keepKey_; }

 private:
  void buildRow(KeyCommand command);
  void record(KeyCommand command);
  void recorded(KeyCommand command, std::optional<KeyAccelerator> key);
  void give(KeyCommand command, const KeyAccelerator& key);
  void save(KeyBindings keys);
  void showNote(const std::string& text, bool askToTake, Gtk::Widget& below);
  void refresh();

  KeyboardHub& keyboard_;
  Save save_;
  Observable::ListenerId listener_;
  std::map<KeyCommand, Gtk::Button*> keyButtons_;
  std::map<KeyCommand, Gtk::Button*> resetButtons_;
  std::map<KeyCommand, Gtk::Box*> rows_;
  std::optional<KeyCommand> recording_;
  // A key another command holds, waiting for the user's word.
  std::optional<std::pair<KeyCommand, KeyAccelerator>> pending_;
  Gtk::Button otherBrowsers_;
  Gtk::Box noteBox_{Gtk::Orientation::VERTICAL, 6};
  Gtk::Label note_;
  Gtk::Button takeKey_, keepKey_;
};

}  // namespace quill
