#pragma once

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include "core/app/connection_mark.h"

namespace quill {

// The mark at the left of a tile's address field: a lock for a secure page, "Not secure" for
// plain http, a warning for a certificate problem. A click shows the facts in a popover.
class ConnectionMarkButton : public Gtk::MenuButton {
 public:
  ConnectionMarkButton();

  void show(const ConnectionMark& mark);
  // A narrow bar shows the icon alone; the facts stay a click away.
  void setCompact(bool compact);
  const ConnectionMark& mark() const { return mark_; }
  // The popover's text, one fact a line.
  std::string factsText() const;

 private:
  ConnectionMark mark_;
  bool compact_ = false;
  Gtk::Box face_{Gtk::Orientation::HORIZONTAL, 4};
  Gtk::Image icon_;
  Gtk::Label label_;
  Gtk::Popover popover_;
  Gtk::Box facts_{Gtk::Orientation::VERTICAL, 6};
};

}  // namespace quill
