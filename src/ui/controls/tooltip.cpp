#include "ui/controls/tooltip.h"

#include <gtkmm/button.h>
#include <gtkmm/menubutton.h>

#include "ui/controls/reader_names.h"

namespace quill {

void setTooltip(Gtk::Widget& widget, const Glib::ustring& text) {
  // A button's tooltip says what it does: that is its name for a screen reader too.
  if (dynamic_cast<Gtk::Button*>(&widget) || dynamic_cast<Gtk::MenuButton*>(&widget))
    setReaderName(widget, actionNameOf(text));
  if (widget.get_mapped() || !widget.get_visible()) {
    widget.set_tooltip_text(text);
    return;
  }
  widget.set_visible(false);
  widget.set_tooltip_text(text);
  widget.set_visible(true);
}

}  // namespace quill
