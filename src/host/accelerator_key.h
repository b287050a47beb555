#pragma once

#include <gtk/gtk.h>

#include <string>

namespace quill {

// A key the user chose, as the toolkit's accelerator text ("F11", "<Control>q"), matched
// against the window's key presses. Text the toolkit cannot read matches nothing.
class AcceleratorKey {
 public:
  explicit AcceleratorKey(const std::string& text);

  bool matches(guint keyval, GdkModifierType state) const;

 private:
  guint keyval_ = 0;
  GdkModifierType modifiers_ = GdkModifierType(0);
};

}  // namespace quill
