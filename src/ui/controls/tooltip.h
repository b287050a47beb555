#pragma once

#include <glibmm/ustring.h>
#include <gtkmm/widget.h>

namespace quill {

// Sets a widget's tooltip, and a button's name for screen readers: the action it names. On a
// visible widget GTK asks the display where the pointer is at once, a round trip to the X server
// per call that takes long while the machine is busy starting web processes; a widget not on screen
// yet is hidden for that moment instead.
void setTooltip(Gtk::Widget& widget, const Glib::ustring& text);

}  // namespace quill
