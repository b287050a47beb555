#pragma once

#include <glib/gi18n.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <string>

namespace quill {

// Tells a user who started the program from the desktop, where standard error goes unread,
// why it did not start. Closing it (Quit, Escape or the window's close button) ends the program.
class StartupErrorWindow : public Gtk::Window {
 public:
  static constexpr const char* kTitle = N_("Quill Browser cannot start");

  explicit StartupErrorWindow(const std::string& message);

  const Gtk::Label& messageLabel() const { return message_; }
  Gtk::Button& quitButton() { return quit_; }

 private:
  Gtk::Label message_;
  Gtk::Button quit_{_("Quit")};
};

}  // namespace quill
