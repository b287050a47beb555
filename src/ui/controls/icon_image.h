#pragma once

#include <gtkmm/image.h>

namespace quill {

// Gtk::Image's string constructor takes a file name; icons are set by name.
inline Gtk::Image* iconImage(const char* name) {
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(name);
  return image;
}

}  // namespace quill
