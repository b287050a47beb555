/*
 * Follows a widget's map and unmap signals and, while it is mapped, the state of its window's
 * surface, and calls back on each change from off screen to on screen. Both paths end in
 * windowStateChanged(), which compares onScreen() with the remembered answer.
 */
#include "host/view_on_screen_watch.h"

#include <utility>

namespace quill {
namespace {

GdkSurface* windowSurfaceOf(GtkWidget* widget) {
  GtkNative* native = gtk_widget_get_native(widget);
  return native ? gtk_native_get_surface(native) : nullptr;
}

}  // namespace

ViewOnScreenWatch::ViewOnScreenWatch(GtkWidget* widget, std::function<void()> shown)
    : widget_(widget),
      shown_(std::move(shown)),
      mapped_(widget,
              g_signal_connect_swapped(widget, "map", G_CALLBACK(+[](gpointer self) {
                                         static_cast<ViewOnScreenWatch*>(self)->watchWindow();
                                       }),
                                       this)),
      unmapped_(widget, g_signal_connect_swapped(widget, "unmap", G_CALLBACK(+[](gpointer self) {
                                                   auto* watch =
                                                       static_cast<ViewOnScreenWatch*>(self);
                                                   // The widget may be mapped in another window next
                                                   // time, so the old surface is let go and the next
                                                   // map counts as a fresh showing.
                                                   watch->windowState_.reset();
                                                   watch->wasOnScreen_ = false;
                                                 }),
                                                 this)) {
  // A widget already mapped sends no "map" for it, so the watch starts here, and `shown` may run
  // before the constructor returns.
  if (gtk_widget_get_mapped(widget_)) watchWindow();
}

bool ViewOnScreenWatch::onScreen() const {
  if (!gtk_widget_get_mapped(widget_)) return false;
  GdkSurface* surface = windowSurfaceOf(widget_);
  if (!surface || !gdk_surface_get_mapped(surface)) return false;
  // A surface that is not a toplevel has no minimized state and counts as on screen once mapped.
  return !GDK_IS_TOPLEVEL(surface) ||
         !(gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
}

void ViewOnScreenWatch::watchWindow() {
  windowState_.reset();
  if (GdkSurface* surface = windowSurfaceOf(widget_)) {
    windowState_.emplace(surface, g_signal_connect_swapped(
                                      surface, "notify::state", G_CALLBACK(+[](gpointer self) {
                                        static_cast<ViewOnScreenWatch*>(self)->windowStateChanged();
                                      }),
                                      this));
  }
  windowStateChanged();
}

void ViewOnScreenWatch::windowStateChanged() {
  const bool now = onScreen();
  if (now && !wasOnScreen_ && shown_) {
    // Stored before the call, so that a state change during `shown` does not call it again.
    // Restoring a minimized window goes from false to true and calls; maximizing it afterwards
    // stays true and does not.
    wasOnScreen_ = now;
    shown_();
    return;
  }
  wasOnScreen_ = now;
}

}  // namespace quill
