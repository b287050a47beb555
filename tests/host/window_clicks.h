#pragma once

#include <glib.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <cmath>
#include <string>

#include "xdotool.h"

namespace quill::testing {

// A real click (X input) in the middle of the widget, found on screen by its window's title.
inline bool clickMiddleOf(Gtk::Widget& widget) {
  GtkNative* native = gtk_widget_get_native(GTK_WIDGET(widget.gobj()));
  const graphene_point_t middle{widget.get_width() / 2.0f, widget.get_height() / 2.0f};
  graphene_point_t inWindow;
  if (!native || !GTK_IS_WINDOW(native) ||
      !gtk_widget_compute_point(GTK_WIDGET(widget.gobj()), GTK_WIDGET(native), &middle, &inWindow))
    return false;
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
  const char* title = gtk_window_get_title(GTK_WINDOW(native));
  gchar* escaped = g_regex_escape_string(title ? title : "", -1);
  const std::string pattern = std::string("^") + escaped + "$";
  g_free(escaped);
  return xdotool({"search", "--onlyvisible", "--name", pattern, "mousemove", "--window", "%1",
                  std::to_string(std::lround(inWindow.x + surfaceX)),
                  std::to_string(std::lround(inWindow.y + surfaceY)), "click", "1"});
}

// Counts the button and key releases the window gets, before any of its widgets: a press or
// key has been dealt with once its release is counted.
class ReleaseCount {
 public:
  explicit ReleaseCount(GtkWindow* window) {
    auto releases = Gtk::EventControllerLegacy::create();
    releases->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    releases->signal_event().connect(
        [this](const Glib::RefPtr<const Gdk::Event>& event) {
          const Gdk::Event::Type type = event->get_event_type();
          if (type == Gdk::Event::Type::BUTTON_RELEASE || type == Gdk::Event::Type::KEY_RELEASE)
            ++count_;
          return false;
        },
        false);
    gtk_widget_add_controller(GTK_WIDGET(window),
                              GTK_EVENT_CONTROLLER(g_object_ref(releases->gobj())));
    controller_ = releases;
  }
  ~ReleaseCount() {
    auto* controller = GTK_EVENT_CONTROLLER(controller_->gobj());
    if (GtkWidget* owner = gtk_event_controller_get_widget(controller))
      gtk_widget_remove_controller(owner, controller);
  }
  ReleaseCount(const ReleaseCount&) = delete;
  ReleaseCount& operator=(const ReleaseCount&) = delete;

  int count() const { return count_; }

 private:
  Glib::RefPtr<Gtk::EventControllerLegacy> controller_;
  int count_ = 0;
};

}  // namespace quill::testing
