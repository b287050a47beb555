#pragma once

#include <glib/gi18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include <functional>

#include "core/blocking/blocking_shield.h"

namespace quill {

// The shield at the right of a tile's address field: whether the filter lists apply to the
// page, with "Allow ads on this site" / "Block again" and "Reload without blocking".
class BlockingShieldButton : public Gtk::MenuButton {
 public:
  BlockingShieldButton(std::function<void()> toggleSite, std::function<void()> reloadWithout);

  void show(const BlockingShield& shield);
  const BlockingShield& shield() const { return shield_; }
  Gtk::Button& siteActionButton() { return siteAction_; }
  Gtk::Button& reloadWithoutButton() { return reloadWithout_; }
  const Gtk::Label& heading() const { return heading_; }

 private:
  BlockingShield shield_;
  Gtk::Image icon_;
  Gtk::Popover popover_;
  Gtk::Box content_{Gtk::Orientation::VERTICAL, 6};
  Gtk::Label heading_;
  Gtk::Label detail_;
  Gtk::Button siteAction_;
  Gtk::Button reloadWithout_{_(BlockingShield::kReloadLabel)};
};

}  // namespace quill
