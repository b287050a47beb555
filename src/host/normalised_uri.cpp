/*
 * Parses text as a URI with GLib and writes it back with scheme-dependent parts normalised and
 * percent-escapes left as they stand.
 */
#include "host/normalised_uri.h"

#include <glib.h>

namespace quill {

std::optional<std::string> normalisedUri(const std::string& text) {
  GUri* uri = g_uri_parse(
      text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_SCHEME_NORMALIZE | G_URI_FLAGS_ENCODED),
      nullptr);
  if (!uri) return std::nullopt;
  gchar* formatted = g_uri_to_string(uri);
  std::string result = formatted;
  g_free(formatted);
  g_uri_unref(uri);
  return result;
}

}  // namespace quill
