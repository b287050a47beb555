#pragma once

#include <gtk/gtkunixprint.h>

#include "base/utils/gobject_ptr.h"

namespace quill::testing {

// The print dialog shown on the screen, if any.
inline GtkWindow* shownPrintDialog() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    GObjectPtr<GtkWindow> window(GTK_WINDOW(g_list_model_get_item(toplevels, i)));
    if (GTK_IS_PRINT_UNIX_DIALOG(window.get()) && gtk_widget_get_mapped(GTK_WIDGET(window.get())))
      return window.get();
  }
  return nullptr;
}

}  // namespace quill::testing
