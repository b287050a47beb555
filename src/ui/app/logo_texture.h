#pragma once

#include <gdkmm/texture.h>
#include <glibmm/refptr.h>

namespace quill {

// The packaged logo, rendered from its SVG; null when it cannot be decoded.
Glib::RefPtr<Gdk::Texture> loadLogoTexture();

}  // namespace quill
