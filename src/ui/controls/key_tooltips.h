#pragma once

#include <gtkmm/widget.h>

#include <string>
#include <vector>

#include "core/hotkeys/keyboard_hub.h"

namespace quill {

// Tooltips that name a command's key in force, "New tile (Ctrl+T)", and follow it when the
// user changes it. Declared after the widgets it serves, so that it goes first.
class KeyTooltips {
 public:
  explicit KeyTooltips(KeyboardHub& keyboard);
  ~KeyTooltips();
  KeyTooltips(const KeyTooltips&) = delete;
  KeyTooltips& operator=(const KeyTooltips&) = delete;

  void add(Gtk::Widget& widget, std::string text, KeyCommand command);
  // "text (key)", or the text alone for a command without a key.
  static std::string tooltipFor(const std::string& text, const KeyBindings& keys,
                                KeyCommand command);

 private:
  struct Entry {
    Gtk::Widget* widget;
    std::string text;
    KeyCommand command;
  };
  void show(const Entry& entry);

  KeyboardHub& keyboard_;
  Observable::ListenerId listener_;
  std::vector<Entry> entries_;
};

}  // namespace quill
