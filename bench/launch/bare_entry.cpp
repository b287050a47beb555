// The floor for the typing benchmark: a GTK 4 window at the screen's top left holding one text
// entry, which has the keyboard focus. No application logic at all.
// Usage: bare_entry
#include <gtk/gtk.h>

namespace {

void activate(GtkApplication* application, gpointer) {
  GtkWidget* window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window), "Bare Entry");
  gtk_window_set_default_size(GTK_WINDOW(window), 480, 60);
  GtkWidget* entry = gtk_entry_new();
  gtk_widget_set_margin_start(entry, 12);
  gtk_widget_set_margin_end(entry, 12);
  gtk_widget_set_margin_top(entry, 12);
  gtk_widget_set_margin_bottom(entry, 12);
  gtk_window_set_child(GTK_WINDOW(window), entry);
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(entry);
}

}  // namespace

int main(int argc, char** argv) {
  GtkApplication* application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(activate), nullptr);
  char* args[] = {argv[0], nullptr};
  const int status = g_application_run(G_APPLICATION(application), 1, args);
  g_object_unref(application);
  return status;
}
