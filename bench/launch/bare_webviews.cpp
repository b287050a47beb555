// The bare comparison program: a GTK 4 window with N web views in a grid, each in its own
// persistent network session, all loading the same page. No application logic at all.
// Usage: bare_webviews N URL DATA_DIRECTORY
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

struct Options {
  int count;
  const char* url;
  std::string directory;
};

void activate(GtkApplication* application, gpointer data) {
  const auto* options = static_cast<Options*>(data);
  GtkWidget* window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebViews");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_homogeneous(GTK_GRID(grid), TRUE);
  gtk_grid_set_column_homogeneous(GTK_GRID(grid), TRUE);
  gtk_grid_set_row_spacing(GTK_GRID(grid), 12);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  const int columns = static_cast<int>(std::ceil(std::sqrt(options->count)));
  for (int i = 0; i < options->count; ++i) {
    const std::string data = options->directory + "/data-" + std::to_string(i);
    const std::string cache = options->directory + "/cache-" + std::to_string(i);
    WebKitNetworkSession* session = webkit_network_session_new(data.c_str(), cache.c_str());
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
    // The same rendering choice as the browser makes without a GPU, for a like-for-like run.
    if (g_getenv("BARE_NO_ACCELERATION"))
      webkit_settings_set_hardware_acceleration_policy(
          webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
          WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_object_unref(session);
    gtk_widget_set_hexpand(view, TRUE);
    gtk_widget_set_vexpand(view, TRUE);
    gtk_grid_attach(GTK_GRID(grid), view, i % columns, i / columns, 1, 1);
    const std::string url = std::string(options->url) + "?tile=" + std::to_string(i);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  }
  gtk_window_set_child(GTK_WINDOW(window), grid);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  Options options{std::atoi(argv[1]), argv[2], argv[3]};
  GtkApplication* application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(activate), &options);
  char* args[] = {argv[0], nullptr};
  const int status = g_application_run(G_APPLICATION(application), 1, args);
  g_object_unref(application);
  return status;
}
