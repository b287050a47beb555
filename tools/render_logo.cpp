// Build step: renders the logo SVG to a PNG at a fixed size, so the program decodes it with
// GTK's own PNG loader instead of loading an SVG renderer at every start.
// Usage: render_logo INPUT.svg OUTPUT.png SIZE
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_logo INPUT.svg OUTPUT.png SIZE\n");
    return 2;
  }
  const int size = std::atoi(argv[3]);
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(argv[1], size, size, &error);
  if (!pixbuf || !gdk_pixbuf_save(pixbuf, argv[2], "png", &error, nullptr)) {
    std::fprintf(stderr, "render_logo: %s\n", error ? error->message : "unknown error");
    if (error) g_error_free(error);
    if (pixbuf) g_object_unref(pixbuf);
    return 1;
  }
  g_object_unref(pixbuf);
  return 0;
}
