/*
 * Turns a widget's bounds into whole-pixel surface coordinates and logs them when they change.
 */
#include "ui/controls/layout_log.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <cmath>

#include "base/utils/debug_log.h"

namespace quill {

bool LayoutLog::enabled() {
  // Read once, at the first call: setting the variable later has no effect, and even an empty
  // value turns logging on.
  static const bool enabled = g_getenv("QUILL_LOG_LAYOUT") != nullptr;
  return enabled;
}

std::string LayoutLog::placeOf(Gtk::Widget& widget) {
  GtkWidget* raw = GTK_WIDGET(widget.gobj());
  GtkNative* native = gtk_widget_get_native(raw);
  graphene_rect_t bounds;
  if (!widget.get_mapped() || !native ||
      !gtk_widget_compute_bounds(raw, GTK_WIDGET(native), &bounds))
    return {};
  // The surface holds the window's shadow too.
  double surfaceX = 0, surfaceY = 0;
  // With an origin of 10.4 and an offset of 26, x is 36.4 and logged as 36.
  gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
  const auto rounded = [](double value) { return std::to_string(std::lround(value)); };
  return rounded(bounds.origin.x + surfaceX) + "," + rounded(bounds.origin.y + surfaceY) +
         " size " + rounded(bounds.size.width) + "x" + rounded(bounds.size.height);
}

void LayoutLog::logPlace(Gtk::Widget& widget, const std::string& what, std::string& last) {
  if (!enabled()) return;
  std::string place = placeOf(widget);
  // A hidden widget leaves `last` alone, so showing it again at the same place logs nothing.
  if (place.empty() || place == last) return;
  last = std::move(place);
  debugLog("[Layout] " + what + " at " + last);
}

}  // namespace quill
