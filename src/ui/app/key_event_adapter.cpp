/*
 * Turns the window's key presses and releases into KeyEvents for the keyboard hub. Both paths run
 * in the same order: drop a repeated delivery, describe the key, set its type with Alt and Shift,
 * ask shouldPassOn, then dispatch. The two handlers share keysDown_, which a press fills and a
 * release empties, so that a held key is told from a new press. Only a press can be swallowed.
 */
#include "ui/app/key_event_adapter.h"

#include <gdk/gdk.h>

#include "core/hotkeys/tile_arrangement_keys.h"

namespace quill {
namespace {

// Keyvals from 0x20 to 0x7e equal their ASCII codes, which lets describe do letter arithmetic on
// them.
bool isLatinKeyval(guint keyval) {
  return (keyval >= GDK_KEY_space && keyval <= GDK_KEY_asciitilde);
}

// The key's own keyval, without Shift: level 0, preferring a Latin group so that letters are
// found on non-Latin layouts too.
guint unshiftedKeyval(Gdk::Display& display, guint keyval, guint keycode) {
  GdkKeymapKey* keys = nullptr;
  guint* keyvals = nullptr;
  int count = 0;
  guint result = keyval;
  // When the keycode maps to nothing, result stays the keyval that came with the event.
  if (gdk_display_map_keycode(display.gobj(), keycode, &keys, &keyvals, &count)) {
    bool found = false;
    // With a Cyrillic group first and a Latin one second, the Cyrillic entry is skipped and the
    // Latin letter wins.
    for (int i = 0; i < count && !found; ++i) {
      if (keys[i].level == 0 && isLatinKeyval(keyvals[i])) {
        result = keyvals[i];
        found = true;
      }
    }
    // Keys without a Latin entry, such as F11 or Control_L, take the first group's.
    for (int i = 0; i < count && !found; ++i) {
      if (keys[i].level == 0 && keys[i].group == 0) {
        result = keyvals[i];
        found = true;
      }
    }
    g_free(keys);
    g_free(keyvals);
  }
  return gdk_keyval_to_lower(result);
}

std::string utf8Of(gunichar character) {
  // An empty result makes describe fall back to the key's name.
  if (character == 0 || g_unichar_iscntrl(character)) return {};
  // g_unichar_to_utf8 writes at most six bytes and no terminator, hence the explicit length below.
  char buffer[8];
  const int length = g_unichar_to_utf8(character, buffer);
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

KeyEventAdapter::KeyEventAdapter(Gtk::Window& window, KeyboardHub& keyboard,
                                 IsWebContent isWebContent)
    : window_(window), keyboard_(keyboard), isWebContent_(std::move(isWebContent)) {
  controller_ = Gtk::EventControllerKey::create();
  controller_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The slot's return value decides whether the press travels on to the focused widget.
  controller_->signal_key_pressed().connect(sigc::mem_fun(*this, &KeyEventAdapter::onKeyPressed),
                                            false);
  controller_->signal_key_released().connect(sigc::mem_fun(*this, &KeyEventAdapter::onKeyReleased));
  window_.add_controller(controller_);
}

// The controller's slots point here and the window may outlive the adapter; a window destroyed
// first has let go of the controller already.
KeyEventAdapter::~KeyEventAdapter() {
  // Asks the controller for its widget, because window_ may already be gone.
  auto* controller = GTK_EVENT_CONTROLLER(controller_->gobj());
  if (GtkWidget* owner = gtk_event_controller_get_widget(controller))
    gtk_widget_remove_controller(owner, controller);
}

// The character keeps Shift, the label ignores it: on a US layout Shift+1 gives character "!" and
// label "1".
KeyEvent KeyEventAdapter::describe(Gdk::Display& display, guint keyval, guint keycode) {
  const guint own = unshiftedKeyval(display, keyval, keycode);
  KeyEvent event;
  event.character = utf8Of(gdk_keyval_to_unicode(keyval));
  if (own >= GDK_KEY_a && own <= GDK_KEY_z) {
    event.label = std::string(1, static_cast<char>('A' + (own - GDK_KEY_a)));
  } else if (const std::string printed = utf8Of(gdk_keyval_to_unicode(own)); !printed.empty()) {
    event.label = printed;  // main-row digits, brackets and other printable keys
  } else if (const char* name = gdk_keyval_name(own)) {
    event.label = name;  // "Control_L", "KP_1", "F11"
  }
  return event;
}

bool KeyEventAdapter::isDuplicate(bool pressed, guint keycode) {
  // The controller knows the event time only while it is handling an event, so call this from its
  // handlers.
  return redispatched_.seenBefore(pressed, keycode, controller_->get_current_event_time());
}

// Hotkey candidates pass whatever has the focus; other keys pass unless the focus is web content.
// Without a callback everything passes.
bool KeyEventAdapter::shouldPassOn(const KeyEvent& event, Gdk::ModifierType state) const {
  const bool controlHeld =
      (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
  if (controlHeld || isPlatformModifierLabel(event.label) || isCommandWithoutControl(event) ||
      keyboard_.bindings().takesWithoutControl(event) ||
      TileArrangementKeys::isTileArrangementKey(event) || isPageOverlayKey(event))
    return true;
  return !(isWebContent_ && isWebContent_(window_.get_focus()));
}

bool KeyEventAdapter::onKeyPressed(guint keyval, guint keycode, Gdk::ModifierType state) {
  if (isDuplicate(true, keycode)) return false;
  KeyEvent event = describe(*window_.get_display(), keyval, keycode);
  // Recorded before shouldPassOn, so keys typed into a page are tracked too.
  event.type = keysDown_.insert(keycode).second ? KeyEvent::Type::down : KeyEvent::Type::repeat;
  event.alt = (state & Gdk::ModifierType::ALT_MASK) == Gdk::ModifierType::ALT_MASK;
  event.shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
  if (!shouldPassOn(event, state)) return false;
  // A modifier's own event carries the state from before it, so pressing Control would sync as not
  // held.
  if (!isPlatformModifierLabel(event.label)) {
    keyboard_.syncModifierHeld((state & Gdk::ModifierType::CONTROL_MASK) ==
                               Gdk::ModifierType::CONTROL_MASK);
  }
  return keyboard_.dispatch(event);
}

void KeyEventAdapter::onKeyReleased(guint keyval, guint keycode, Gdk::ModifierType state) {
  if (isDuplicate(false, keycode)) return;
  // Erased even if the release is not passed on; otherwise the next press would count as a repeat.
  keysDown_.erase(keycode);
  KeyEvent event = describe(*window_.get_display(), keyval, keycode);
  event.type = KeyEvent::Type::up;
  event.alt = (state & Gdk::ModifierType::ALT_MASK) == Gdk::ModifierType::ALT_MASK;
  event.shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
  if (shouldPassOn(event, state)) keyboard_.dispatch(event);
}

}  // namespace quill
