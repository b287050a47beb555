#pragma once

#include <gtk/gtk.h>

#include "base/async/event_loop.h"
#include "base/utils/deliberate_answer_gate.h"
#include "base/utils/gobject_ptr.h"

namespace quill {

// A question in a window of its own (the print dialog a page asked for, a site's login) takes
// no press until it has stood still for a moment after it appeared, and Enter or Space only
// when pressed after that: a page can put the window up under a click or a key the user aimed
// at the page. Keys are followed in the window it stands over too, so that a key held down
// there before is not taken for a fresh one.
class WindowAnswerGate {
 public:
  WindowAnswerGate(const EventLoop& loop, GtkWindow* dialog, GtkWindow* parent);
  // Takes its controllers back from both windows, those still there. Holds neither window: a
  // reference would keep the dialog from going with its parent.
  ~WindowAnswerGate();
  WindowAnswerGate(const WindowAnswerGate&) = delete;
  WindowAnswerGate& operator=(const WindowAnswerGate&) = delete;

 private:
  static void mapped(GtkWidget* dialog, gpointer self);
  static void pressed(GtkGestureClick* gesture, int, double, double, gpointer self);
  static gboolean keyPressed(GtkEventControllerKey*, guint keyval, guint keycode, GdkModifierType,
                             gpointer self);
  static gboolean keyDownInParent(GtkEventControllerKey*, guint, guint keycode, GdkModifierType,
                                  gpointer self);
  static void keyReleased(GtkEventControllerKey*, guint, guint keycode, GdkModifierType,
                          gpointer self);
  GtkEventController* addTo(GtkWindow* window, GtkEventController* controller);

  DeliberateAnswerGate gate_;
  GObjectPtr<GtkEventController> presses_;
  GObjectPtr<GtkEventController> keys_;
  GObjectPtr<GtkEventController> parentKeys_;
};

}  // namespace quill
