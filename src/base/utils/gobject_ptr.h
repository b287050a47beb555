/*
 * Lets std::unique_ptr own GLib objects and errors, releasing each with GLib's matching call when
 * the pointer is reset or goes out of scope.
 */
#pragma once

#include <glib-object.h>

#include <memory>

namespace quill {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// Owns one reference to a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace quill
