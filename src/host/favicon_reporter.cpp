/*
 * Turns a page's icon into base64 PNG text and sends it to the app when that text differs from the
 * last one sent.
 */
#include "host/favicon_reporter.h"

#include "base/channel/webview_events.h"

namespace quill {

std::string FaviconReporter::encoded(GdkTexture* icon) {
  if (!icon) return {};
  const int width = gdk_texture_get_width(icon);
  const int height = gdk_texture_get_height(icon);
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return {};
  GBytes* png = gdk_texture_save_to_png_bytes(icon);
  if (!png) return {};
  gsize size = 0;
  const auto* data = static_cast<const guchar*>(g_bytes_get_data(png, &size));
  gchar* text = g_base64_encode(data, size);
  g_bytes_unref(png);
  std::string result = text ? text : "";
  g_free(text);
  return result.size() > FaviconChange::kMaxPngBase64Bytes ? std::string() : result;
}

void FaviconReporter::faviconChanged(GdkTexture* icon) {
  std::string png = encoded(icon);
  // sent_ starts empty, so a page without an icon sends nothing at first. After an icon was sent,
  // having none, or one that is refused, sends an empty text once.
  if (png == sent_) return;
  sent_ = png;
  send_(FaviconChange::kEvent, FaviconChange{tileId_, std::move(png)}.encode());
}

}  // namespace quill
