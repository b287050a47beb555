#pragma once

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <functional>
#include <set>

#include "core/hotkeys/keyboard_hub.h"
#include "core/hotkeys/redispatched_keys.h"

namespace quill {

// Feeds the window's key events to the keyboard hub before the focused widget sees them
// (capture phase), and swallows the ones a handler handled.
class KeyEventAdapter {
 public:
  // Whether the focused widget shows web content. There, plain typing is not passed on, so
  // what a user types into a page (passwords included) never reaches the hotkey log.
  using IsWebContent = std::function<bool(Gtk::Widget* focus)>;

  KeyEventAdapter(Gtk::Window& window, KeyboardHub& keyboard, IsWebContent isWebContent = {});
  ~KeyEventAdapter();
  KeyEventAdapter(const KeyEventAdapter&) = delete;
  KeyEventAdapter& operator=(const KeyEventAdapter&) = delete;

  // The label and character of a key, as the hotkey logic names them.
  static KeyEvent describe(Gdk::Display& display, guint keyval, guint keycode);

 private:
  bool onKeyPressed(guint keyval, guint keycode, Gdk::ModifierType state);
  void onKeyReleased(guint keyval, guint keycode, Gdk::ModifierType state);
  bool isDuplicate(bool pressed, guint keycode);
  bool shouldPassOn(const KeyEvent& event, Gdk::ModifierType state) const;

  Gtk::Window& window_;
  KeyboardHub& keyboard_;
  IsWebContent isWebContent_;
  Glib::RefPtr<Gtk::EventControllerKey> controller_;
  std::set<guint> keysDown_;
  // The last event seen: a page that does not handle a key makes the web view send it to the
  // window a second time with the same time and key code.
  RedispatchedKeys redispatched_;
};

}  // namespace quill
