#pragma once

#include <gdk/gdk.h>

namespace quill {

// The keys that press a focused button or answer a question: Enter and Space in their forms.
inline bool pressesButton(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return true;
    default:
      return false;
  }
}

}  // namespace quill
