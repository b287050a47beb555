/*
 * Turns a window's close request and an Escape press into a call of `dismiss`, and reports both as
 * handled, so GTK's own closing does not follow.
 */
#include "host/window_dismissal.h"

#include <gtkmm/eventcontrollerkey.h>

namespace quill {

void dismissOnCloseOrEscape(Gtk::Window& window, std::function<void()> dismiss) {
  window.signal_close_request().connect(
      [dismiss] {
        dismiss();
        return true;
      },
      false);
  // In the default bubble phase, a focused widget that uses Escape itself gets it first.
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [dismiss](guint keyval, guint, Gdk::ModifierType) {
        if (keyval != GDK_KEY_Escape) return false;
        dismiss();
        return true;
      },
      false);
  window.add_controller(keys);
}

}  // namespace quill
