/*
 * Keeps each widget with its plain text and command, and rebuilds all the tooltips whenever the
 * keyboard hub notifies, so a changed key replaces the old one instead of being added to it.
 * Widgets are held by bare pointer and must stay alive while notifications can come.
 */
#include "ui/controls/key_tooltips.h"

#include "ui/controls/tooltip.h"

namespace quill {

KeyTooltips::KeyTooltips(KeyboardHub& keyboard) : keyboard_(keyboard) {
  listener_ = keyboard_.addListener([this] {
    for (const Entry& entry : entries_) show(entry);
  });
}

KeyTooltips::~KeyTooltips() {
  keyboard_.removeListener(listener_);
}

void KeyTooltips::add(Gtk::Widget& widget, std::string text, KeyCommand command) {
  entries_.push_back({&widget, std::move(text), command});
  show(entries_.back());
}

std::string KeyTooltips::tooltipFor(const std::string& text, const KeyBindings& keys,
                                    KeyCommand command) {
  const std::string key = keys.displayText(command);
  return key.empty() ? text : text + " (" + key + ")";
}

void KeyTooltips::show(const Entry& entry) {
  setTooltip(*entry.widget, tooltipFor(entry.text, keyboard_.bindings(), entry.command));
}

}  // namespace quill
