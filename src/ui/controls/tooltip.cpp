/*
 * Sets the tooltip directly on a mapped or hidden widget, and hides the widget around the call
 * otherwise.
 */
#include "ui/controls/tooltip.h"

namespace quill {

void setTooltip(Gtk::Widget& widget, const Glib::ustring& text) {
  if (widget.get_mapped() || !widget.get_visible()) {
    widget.set_tooltip_text(text);
    return;
  }
  widget.set_visible(false);
  widget.set_tooltip_text(text);
  widget.set_visible(true);
}

}  // namespace quill
