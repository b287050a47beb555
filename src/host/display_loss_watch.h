#pragma once

#include <gdkmm/display.h>
#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quill {

// Tells once when the display goes away (a desktop logout ends the X server), so the program
// can save and quit as for SIGTERM. GDK's own answer to a lost X connection is to end the
// process at once, which loses every change not yet written.
class DisplayLossWatch {
 public:
  // Longer than any save on exit takes; a desktop ending its session waits about as long.
  static constexpr std::chrono::seconds kDeadlineToEnd{10};

  DisplayLossWatch(const Glib::RefPtr<Gdk::Display>& display, std::function<void()> onLost);
  ~DisplayLossWatch();
  DisplayLossWatch(const DisplayLossWatch&) = delete;
  DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

  // While the program is taken down: the deadline still holds, nothing is told any more.
  void stopTelling();

 private:
  void watchX11Connection();
  // Called from inside Xlib: only schedules, never re-enters the toolkit.
  void lost();
  // On the loop, once.
  static gboolean tellLost(gpointer self);
  // A toolkit call that waits for an answer from the lost server never returns; past the
  // deadline the process ends without the rest of its saving rather than spin for ever.
  void startDeadline();

  Glib::RefPtr<Gdk::Display> display_;
  std::function<void()> onLost_;
  sigc::connection closed_;
  guint lostSource_ = 0;
  bool told_ = false;
  std::mutex endMutex_;
  std::condition_variable endReached_;
  bool ending_ = false;
  std::thread deadline_;
};

}  // namespace quill
