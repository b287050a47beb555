#pragma once

#include <gdkmm/display.h>
#include <glib.h>

#include <functional>

namespace quill {

// Tells once when the display goes away (a desktop logout ends the X server), so the program
// can save and quit as for SIGTERM. GDK's own answer to a lost X connection is to end the
// process at once, which loses every change not yet written.
class DisplayLossWatch {
 public:
  DisplayLossWatch(const Glib::RefPtr<Gdk::Display>& display, std::function<void()> onLost);
  ~DisplayLossWatch();
  DisplayLossWatch(const DisplayLossWatch&) = delete;
  DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

 private:
  void watchX11Connection();
  // Called from inside Xlib: only schedules, never re-enters the toolkit.
  void lost();

  Glib::RefPtr<Gdk::Display> display_;
  std::function<void()> onLost_;
  sigc::connection closed_;
  guint lostSource_ = 0;
  bool told_ = false;
};

}  // namespace quill
