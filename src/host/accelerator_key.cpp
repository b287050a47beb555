/*
 * Parses the accelerator text once into a lower-case key and its modifiers, then compares key
 * presses with them; key 0 means nothing matches.
 */
#include "host/accelerator_key.h"

namespace quill {
namespace {

// Other state bits, such as Caps Lock, are left out of the comparison.
constexpr GdkModifierType kMatchedModifiers =
    GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK);

}  // namespace

AcceleratorKey::AcceleratorKey(const std::string& text) {
  if (text.empty() || !gtk_accelerator_parse(text.c_str(), &keyval_, &modifiers_)) {
    keyval_ = 0;
    modifiers_ = GdkModifierType(0);
  }
  // Shift turns q into Q, so both sides are lowered.
  keyval_ = gdk_keyval_to_lower(keyval_);
}

bool AcceleratorKey::matches(guint keyval, GdkModifierType state) const {
  return keyval_ != 0 && gdk_keyval_to_lower(keyval) == keyval_ &&
         (state & kMatchedModifiers) == (modifiers_ & kMatchedModifiers);
}

}  // namespace quill
