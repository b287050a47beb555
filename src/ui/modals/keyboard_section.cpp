/*
 * Lists the commands with their keys in the settings and lets the user record, reset or take over
 * a key. A click on a key button asks the hub for the next key pressed; the answer passes a check
 * that it can be stored, then a check for another holder, before it is saved. Changes are made on
 * a copy of the hub's bindings and handed to the save callback, so the labels change when the hub
 * tells its listener, not when a key is chosen. A key that another command holds waits in one
 * pending slot while the note box asks about it.
 */
#include "ui/modals/keyboard_section.h"

#include <glib/gi18n.h>

#include <string>
#include <vector>

#include "base/utils/text_with.h"
#include "ui/controls/tooltip.h"

namespace quill {
namespace {

std::string keyText(const KeyBindings& keys, KeyCommand command) {
  const std::string text = keys.displayText(command);
  return text.empty() ? std::string(_("None")) : text;
}

// Tells the two kinds of holder apart: a key found here belongs to a listed command and can be
// taken from it, while one that has a holder but is not found here is refused in give(). A command
// without a key matches nothing.
bool heldByACommand(const KeyBindings& keys, const KeyAccelerator& key) {
  for (const KeyCommandInfo& info : keyCommands()) {
    if (keys.keyOf(info.command) == key) return true;
  }
  return false;
}

}  // namespace

KeyboardSection::KeyboardSection(KeyboardHub& keyboard, Save saveKeys)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6), keyboard_(keyboard), save_(std::move(saveKeys)) {
  add_css_class("quill-keyboard-keys");
  otherBrowsers_.set_label(_("Use the keys of other browsers"));
  otherBrowsers_.set_halign(Gtk::Align::START);
  setTooltip(otherBrowsers_,
             _("Ctrl+L for the address field, Ctrl+H for the history, F1 for help; the layout "
               "and the bars move to Ctrl+Shift+L and Ctrl+Shift+B"));
  otherBrowsers_.signal_clicked().connect([this] {
    KeyBindings keys = keyboard_.bindings();
    std::vector<std::string> lost;
    // The call changes the copy and returns the commands that lost their key by it, so it has to
    // run before the copy is moved into save().
    for (const KeyCommand command : keys.useOtherBrowsersKeys())
      lost.push_back(keyCommandTitle(command));
    save(std::move(keys));
    std::string names;
    // Joins the titles with commas: with "A" and "B" lost, the first pass gives "A" and the second
    // "A, B". With none lost the text stays empty and no note appears.
    for (const std::string& name : lost) names += (names.empty() ? "" : ", ") + name;
    if (!names.empty()) showNote(textWith(_("No key any more: %s"), names), false, otherBrowsers_);
  });
  append(otherBrowsers_);

  auto* hint = Gtk::make_managed<Gtk::Label>(
      _("Click a key, then press the new one with Ctrl or Alt, or a function key; Esc keeps "
        "the key as it was."));
  hint->set_xalign(0);
  hint->set_wrap(true);
  hint->add_css_class("quill-muted");
  append(*hint);

  note_.set_xalign(0);
  note_.set_wrap(true);
  takeKey_.set_label(_("Use it anyway"));
  keepKey_.set_label(_("Cancel"));
  takeKey_.signal_clicked().connect([this] {
    if (!pending_) return;
    // Taken out of the slot before anything is saved, so a second click finds it empty and changes
    // nothing.
    const auto [command, key] = *std::exchange(pending_, std::nullopt);
    KeyBindings keys = keyboard_.bindings();
    // The key is cleared from its present holders before it is given to the new command. The other
    // way round, this loop would clear it from the new command as well.
    for (const KeyCommandInfo& info : keyCommands()) {
      if (keys.keyOf(info.command) == key) keys.set(info.command, std::nullopt);
    }
    keys.set(command, key);
    noteBox_.set_visible(false);
    save(std::move(keys));
  });
  keepKey_.signal_clicked().connect([this] {
    pending_.reset();
    noteBox_.set_visible(false);
  });
  auto* answers = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  answers->set_halign(Gtk::Align::END);
  answers->append(keepKey_);
  answers->append(takeKey_);
  noteBox_.append(note_);
  noteBox_.append(*answers);
  noteBox_.add_css_class("quill-keyboard-note");
  noteBox_.set_visible(false);
  append(noteBox_);

  for (const KeyCommandInfo& info : keyCommands()) buildRow(info.command);
  // buildRow() leaves the buttons without labels, so the first refresh() has to come after the
  // rows; later ones come from the hub.
  listener_ = keyboard_.addListener([this] { refresh(); });
  refresh();
}

KeyboardSection::~KeyboardSection() {
  keyboard_.removeListener(listener_);
  // The hub's pending callback holds a bare pointer to this section, so a recording must not
  // outlive it.
  if (recording_) keyboard_.stopRecording();
}

void KeyboardSection::buildRow(KeyCommand command) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* title = Gtk::make_managed<Gtk::Label>(keyCommandTitle(command));
  title->set_xalign(0);
  title->set_hexpand(true);
  title->set_ellipsize(Pango::EllipsizeMode::END);
  auto* key = Gtk::make_managed<Gtk::Button>();
  key->set_size_request(130, -1);
  key->signal_clicked().connect([this, command] { record(command); });
  auto* reset = Gtk::make_managed<Gtk::Button>();
  reset->set_icon_name("edit-undo-symbolic");
  reset->add_css_class("flat");
  reset->signal_clicked().connect([this, command] {
    KeyBindings keys = keyboard_.bindings();
    const KeyBindings defaults;
    // A command with no default key skips the question and goes straight to the reset: there is no
    // key that someone else could hold.
    const auto& key = defaults.keyOf(command);
    if (key && keys.holderOf(*key, command)) {
      // The default went to another command since: the same question as a recorded key.
      give(command, *key);
      return;
    }
    keys.reset(command);
    save(std::move(keys));
  });
  row->append(*title);
  row->append(*key);
  row->append(*reset);
  // The maps only point at the widgets; the row, as a child of this box, keeps them alive.
  // refresh() and showNote() look them up by command.
  keyButtons_[command] = key;
  resetButtons_[command] = reset;
  rows_[command] = row;
  append(*row);
}

// Starts listening for one key. An open question is dropped first, so that its "Use it anyway"
// cannot act on an older choice while a new key is being recorded.
void KeyboardSection::record(KeyCommand command) {
  recording_ = command;
  pending_.reset();
  noteBox_.set_visible(false);
  refresh();
  keyboard_.recordNextKey(
      [this, command](std::optional<KeyAccelerator> key) { recorded(command, std::move(key)); });
}

void KeyboardSection::recorded(KeyCommand command, std::optional<KeyAccelerator> key) {
  // Cleared before refresh(), which would otherwise go on showing "Press a key…" on this row. No
  // key means the recording was given up, and the old binding stays.
  recording_.reset();
  refresh();
  if (!key) return;
  // Only what reads back as a command's key counts: no plain typing, nothing the file could
  // not hold.
  const std::optional<KeyAccelerator> usable = KeyAccelerator::parse(key->text());
  if (!usable || *usable != *key) {
    showNote(
        textWith(_("%s cannot be a command's key: use Ctrl or Alt with it, or a function key."),
                 key->displayText()),
        false, *rows_.at(command));
    return;
  }
  give(command, *usable);
}

// Decides what becomes of a usable key: a free one is saved at once, one with a fixed meaning is
// refused, and one held by another command is put in pending_ until the user answers. The recorder
// and a row's reset both end up here, so the same question covers both.
void KeyboardSection::give(KeyCommand command, const KeyAccelerator& key) {
  const KeyBindings& keys = keyboard_.bindings();
  if (const std::optional<std::string> holder = keys.holderOf(key, command)) {
    if (!heldByACommand(keys, key)) {
      showNote(textWith(_("%s keeps its meaning (%s) and cannot be changed."), key.displayText(),
                        *holder),
               false, *rows_.at(command));
      return;
    }
    pending_ = std::make_pair(command, key);
    showNote(textWith(_("%s is the key of “%s”. Give it to “%s” instead?"), key.displayText(),
                      *holder, keyCommandTitle(command)),
             true, *rows_.at(command));
    return;
  }
  // The hub's own bindings are read through a const reference; the change goes into a copy, and
  // they stay as they are until save() has done its work.
  KeyBindings changed = keys;
  changed.set(command, key);
  save(std::move(changed));
}

void KeyboardSection::save(KeyBindings keys) {
  if (save_) save_(std::move(keys));
}

// One note box serves both messages and questions. With askToTake it offers both buttons; without
// it the take button is hidden and the other one reads "OK". The widget given as `below` must be a
// direct child of this section, as the rows and the top button are, or the box cannot be placed
// after it.
void KeyboardSection::showNote(const std::string& text, bool askToTake, Gtk::Widget& below) {
  note_.set_text(text);
  // Beside what it is about: the section is long and scrolls.
  reorder_child_after(noteBox_, below);
  takeKey_.set_visible(askToTake);
  keepKey_.set_label(askToTake ? _("Cancel") : _("OK"));
  noteBox_.set_visible(true);
}

void KeyboardSection::refresh() {
  const KeyBindings& keys = keyboard_.bindings();
  const KeyBindings defaults;
  for (const auto& [command, button] : keyButtons_) {
    // With no recording under way the empty optional equals no command, so no button is marked.
    const bool recording = recording_ == command;
    button->set_label(recording ? _("Press a key…") : keyText(keys, command));
    if (recording) {
      button->add_css_class("suggested-action");
    } else {
      button->remove_css_class("suggested-action");
    }
    setTooltip(*button, textWith(_("Change the key of “%s”"), keyCommandTitle(command)));
    Gtk::Button& reset = *resetButtons_.at(command);
    // Kept in its place while unneeded, so that the keys stay in one column.
    const bool changed = !keys.isDefault(command);
    // Opacity alone would leave an invisible button that still takes clicks, so it is made
    // insensitive too.
    reset.set_sensitive(changed);
    reset.set_opacity(changed ? 1 : 0);
    setTooltip(reset, textWith(_("Back to %s"), keyText(defaults, command)));
  }
}

}  // namespace quill
