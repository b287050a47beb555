#pragma once

#include <glib.h>

#include <memory>

namespace quill {

struct GBytesUnref {
  void operator()(GBytes* bytes) const {
    if (bytes) g_bytes_unref(bytes);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// WebKit keeps the body of a submitted form in its back/forward entry, passwords included, and
// sends it again when the entry is loaded. This takes the bodies out of a serialised list: each
// entry keeps its address, and loading it asks for that address as a link would. Knows the
// layout WebKitGTK 6.0 serialises a list in; a list in any other cannot be told clean.
class SessionStateFormData {
 public:
  // The list without form bodies; nothing when it is not in the known layout.
  static GBytesPtr removedFrom(GBytes* serialized);
};

}  // namespace quill
