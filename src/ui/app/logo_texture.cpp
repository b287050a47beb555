/*
 * Decodes the packaged logo PNG into a texture; a missing asset gives null silently, while a
 * decoding error is logged first and then gives null too.
 */
#include "ui/app/logo_texture.h"

#include <glibmm/bytes.h>
#include <glibmm/error.h>

#include "base/utils/debug_log.h"
#include "core/config/packaged_assets.h"

namespace quill {

Glib::RefPtr<Gdk::Texture> loadLogoTexture() {
  const auto png = packagedAssets().loadText("assets/quill-browser.png");
  if (!png) return {};
  try {
    return Gdk::Texture::create_from_bytes(Glib::Bytes::create(png->data(), png->size()));
  } catch (const Glib::Error& error) {
    debugLog("[UI] logo: " + std::string(error.what()));
    return {};
  }
}

}  // namespace quill
