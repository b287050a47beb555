#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace quill {

// With QUILL_LOG_LAYOUT set in the environment, the places of the controls the end-to-end tests
// click are logged, in the coordinates X input goes by.
class LayoutLog {
 public:
  static bool enabled();
  // "x,y size WxH" of the widget in its window's surface; empty while it is not on screen.
  static std::string placeOf(Gtk::Widget& widget);
  // Logs "[Layout] `what` at PLACE" when the place differs from `last`, which it then becomes.
  static void logPlace(Gtk::Widget& widget, const std::string& what, std::string& last);
};

}  // namespace quill
