/*
 * Restyles a button the caller already owns, in place, and leaves connecting its click handler to
 * the caller.
 */
#include "ui/controls/icon_button.h"

#include "ui/controls/tooltip.h"

namespace quill {

void makeIconButton(Gtk::Button& button, const char* icon, const std::string& tooltip) {
  button.set_icon_name(icon);
  setTooltip(button, tooltip);
  button.set_has_frame(false);
  button.add_css_class("quill-icon-button");
  button.set_focus_on_click(false);
}

}  // namespace quill
