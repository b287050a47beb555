#pragma once

#include <gtkmm/button.h>

#include <string>

namespace quill {

// The app's flat icon button: an icon, a tooltip, no frame, and a click that leaves the keyboard
// focus where it was.
void makeIconButton(Gtk::Button& button, const char* icon, const std::string& tooltip);

}  // namespace quill
