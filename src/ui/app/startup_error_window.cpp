/*
 * Lays out one wrapped message above a Quit button in a window of fixed width. The button and the
 * Escape key both end in close().
 */
#include "ui/app/startup_error_window.h"

#include <glib/gi18n.h>
#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerkey.h>

namespace quill {

StartupErrorWindow::StartupErrorWindow(const std::string& message) : message_(message) {
  set_title(_(kTitle));
  set_resizable(false);
  // A height of -1 leaves it to the content, so the wrapped message decides how tall the window
  // gets.
  set_default_size(480, -1);
  message_.set_wrap(true);
  message_.set_max_width_chars(60);
  message_.set_xalign(0);
  // The path and reason may be wanted in a bug report or a terminal.
  message_.set_selectable(true);
  quit_.set_halign(Gtk::Align::END);
  quit_.signal_clicked().connect([this] { close(); });
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 18);
  content->set_margin(24);
  content->append(message_);
  content->append(quit_);
  set_child(*content);
  set_default_widget(quit_);
  set_focus(quit_);
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType) {
        // Returning false lets other keys go on to the focused widget.
        if (key != GDK_KEY_Escape) return false;
        close();
        return true;
      },
      false);
  add_controller(keys);
}

}  // namespace quill
