/*
 * Holds back a dialog's mouse presses and its button-pressing keys until gate_ lets them count as
 * an answer. The gate starts its wait when this object is built and again each time the dialog is
 * mapped; capture-phase controllers then ask it on every press and key before the dialog's widgets
 * see them. Key controllers on the dialog and on its parent feed the same gate_ with key codes, so
 * a key that goes down in one window and up in the other is still followed.
 */
#include "host/window_answer_gate.h"

#include "base/async/guarded_callback.h"
#include "views/button_press_keys.h"

namespace quill {
namespace {

// Capture phase runs from the window down to the focused widget, so the gate learns of a key even
// when a field or button would consume it. The caller gets the creation reference.
GtkEventController* keyController() {
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  return keys;
}

}  // namespace

WindowAnswerGate::WindowAnswerGate(const EventLoop& loop, GtkWindow* dialog, GtkWindow* parent)
    : gate_(loop) {
  gate_.restart();
  connectGuarded<"Holding a window's answers", &WindowAnswerGate::mapped>(dialog, "map", this);
  // Before the window's buttons and fields: a refused press or key never reaches them.
  GtkGesture* presses = gtk_gesture_click_new();
  // Button 0 means any mouse button; a click gesture otherwise listens to the primary one alone.
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(presses), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(presses), GTK_PHASE_CAPTURE);
  presses_.reset(addTo(dialog, GTK_EVENT_CONTROLLER(presses)));
  connectGuarded<"Refusing an early press", &WindowAnswerGate::pressed>(presses_.get(), "pressed",
                                                                        this);
  keys_.reset(addTo(dialog, keyController()));
  connectGuarded<"Refusing an early key", &WindowAnswerGate::keyPressed, TRUE>(keys_.get(),
                                                                               "key-pressed", this);
  connectGuarded<"Following a released key", &WindowAnswerGate::keyReleased>(keys_.get(),
                                                                             "key-released", this);
  // Without a parent, parentKeys_ stays empty, and the destructor skips it.
  if (!parent) return;
  parentKeys_.reset(addTo(parent, keyController()));
  connectGuarded<"Following a held key", &WindowAnswerGate::keyDownInParent>(parentKeys_.get(),
                                                                             "key-pressed", this);
  connectGuarded<"Following a released key", &WindowAnswerGate::keyReleased>(parentKeys_.get(),
                                                                             "key-released", this);
}

WindowAnswerGate::~WindowAnswerGate() {
  // The dialog is still there while it holds the controller.
  if (GtkWidget* dialog = gtk_event_controller_get_widget(presses_.get()))
    g_signal_handlers_disconnect_by_data(dialog, this);
  // Handlers carry `this` as their data, so they go first and go even when the window is already
  // gone: a controller still referenced elsewhere must not call into a destroyed gate.
  for (GObjectPtr<GtkEventController>* controller : {&presses_, &keys_, &parentKeys_}) {
    if (!*controller) continue;
    g_signal_handlers_disconnect_by_data(controller->get(), this);
    if (GtkWidget* owner = gtk_event_controller_get_widget(controller->get()))
      gtk_widget_remove_controller(owner, controller->get());
  }
}

// The window keeps a reference of its own; this one lets the controller be taken back.
GtkEventController* WindowAnswerGate::addTo(GtkWindow* window, GtkEventController* controller) {
  gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(g_object_ref(controller)));
  return controller;
}

// A dialog hidden and shown again starts its wait anew, as it may reappear under the pointer.
void WindowAnswerGate::mapped(GtkWidget*, gpointer self) {
  static_cast<WindowAnswerGate*>(self)->gate_.restart();
}

// A press begun too early is refused up to its release.
void WindowAnswerGate::pressed(GtkGestureClick* gesture, int, double, double, gpointer self) {
  // Claiming the sequence in the capture phase cancels it for the gestures further down, such as a
  // button's click. Once settled, the press is left unclaimed and travels on.
  if (!static_cast<WindowAnswerGate*>(self)->gate_.settled())
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

gboolean WindowAnswerGate::keyPressed(GtkEventControllerKey*, guint keyval, guint keycode,
                                      GdkModifierType, gpointer self) {
  DeliberateAnswerGate& gate = static_cast<WindowAnswerGate*>(self)->gate_;
  // Recorded for each key and before the question below, which is asked about this same key code.
  // The hardware code is used because keyval can differ between press and release, for instance
  // when Shift changes in between.
  gate.keyDown(keycode);
  // TRUE stops the key here. A key that presses no button goes on at once, even while the gate is
  // still waiting.
  return pressesButton(keyval) && !gate.mayAnswerWithKey(keycode);
}

gboolean WindowAnswerGate::keyDownInParent(GtkEventControllerKey*, guint, guint keycode,
                                           GdkModifierType, gpointer self) {
  static_cast<WindowAnswerGate*>(self)->gate_.keyDown(keycode);
  // The parent is only listened to; its keys go on to the page as usual.
  return FALSE;
}

void WindowAnswerGate::keyReleased(GtkEventControllerKey*, guint, guint keycode, GdkModifierType,
                                   gpointer self) {
  static_cast<WindowAnswerGate*>(self)->gate_.keyUp(keycode);
}

}  // namespace quill
