/*
 * Listens to GTK's list of toplevel windows and gives each window added to it, except the main
 * one, a key controller that checks for the quit key. Whether a window is a dialog is decided only
 * when a key is pressed or closeAll() runs, by following its transient parents up to the main
 * window. The controllers are shared with their windows, so the destructor disconnects from the
 * list and from each controller still held.
 */
#include "host/transient_dialogs.h"

#include <algorithm>

#include "base/async/guarded_callback.h"

namespace quill {

TransientDialogs::TransientDialogs(GtkWindow* main, std::function<void()> quit)
    : main_(main), quit_(std::move(quit)), toplevels_(gtk_window_get_toplevels()) {
  connectGuarded<"Watching the windows over the main one", &TransientDialogs::toplevelsChanged>(
      toplevels_, "items-changed", this);
}

TransientDialogs::~TransientDialogs() {
  g_signal_handlers_disconnect_by_data(toplevels_, this);
  for (const auto& keys : keys_) g_signal_handlers_disconnect_by_data(keys.get(), this);
}

// A window's parent is set after GTK lists it: every new window gets the key, which asks then.
void TransientDialogs::toplevelsChanged(GListModel* toplevels, guint position, guint, guint added,
                                        gpointer self) {
  auto* dialogs = static_cast<TransientDialogs*>(self);
  // The reference held here keeps a controller valid after its window is gone; it then has no
  // widget, which marks it for removal.
  std::erase_if(dialogs->keys_,
                [](const auto& keys) { return !gtk_event_controller_get_widget(keys.get()); });
  // Only the added range is new: position 2 with 1 added looks at index 2 alone, and a pure
  // removal adds 0 and skips the loop.
  for (guint i = position; i < position + added; ++i) {
    GObjectPtr<GtkWindow> window(GTK_WINDOW(g_list_model_get_item(toplevels, i)));
    if (window.get() != dialogs->main_) dialogs->watch(window.get());
  }
}

void TransientDialogs::watch(GtkWindow* window) {
  GtkEventController* keys = gtk_event_controller_key_new();
  // In the capture phase the window sees the key before the focused widget inside it can use it
  // up.
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  connectGuarded<"Quitting from a dialog", &TransientDialogs::keyPressed>(keys, "key-pressed",
                                                                          this);
  // gtk_widget_add_controller() takes over the first reference, so the list needs one of its own.
  keys_.emplace_back(GTK_EVENT_CONTROLLER(g_object_ref(keys)));
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

gboolean TransientDialogs::keyPressed(GtkEventControllerKey* keys, guint keyval, guint,
                                      GdkModifierType state, gpointer self) {
  auto* dialogs = static_cast<TransientDialogs*>(self);
  const bool quitKey = dialogs->quitKey_.matches(keyval, state);
  GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(keys));
  // FALSE lets the key travel on to the window's own widgets.
  if (!quitKey || !window || !dialogs->isDialog(GTK_WINDOW(window))) return FALSE;
  dialogs->quit_();
  return TRUE;
}

bool TransientDialogs::isDialog(GtkWindow* window) const {
  // A dialog opened over another dialog counts too, since the whole chain is followed.
  for (GtkWindow* parent = gtk_window_get_transient_for(window); parent;
       parent = gtk_window_get_transient_for(parent)) {
    if (parent == main_) return true;
  }
  return false;
}

void TransientDialogs::closeAll() {
  // Closing one may open or close others: the list is taken first.
  std::vector<GObjectPtr<GtkWindow>> open;
  for (guint i = 0; i < g_list_model_get_n_items(toplevels_); ++i) {
    GObjectPtr<GtkWindow> window(GTK_WINDOW(g_list_model_get_item(toplevels_, i)));
    if (isDialog(window.get()) && gtk_widget_get_visible(GTK_WIDGET(window.get())))
      open.push_back(std::move(window));
  }
  for (const auto& window : open) gtk_window_close(window.get());
}

}  // namespace quill
