#pragma once

#include <gdkmm/texture.h>
#include <glibmm/refptr.h>

namespace quill {

// The packaged logo (a PNG rendered from its SVG at build time); null when it cannot be decoded.
Glib::RefPtr<Gdk::Texture> loadLogoTexture();

}  // namespace quill
