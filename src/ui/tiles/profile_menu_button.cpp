/*
 * Offers a popover with one entry, which starts a new private profile through the callback given
 * to the constructor.
 */
#include "ui/tiles/profile_menu_button.h"

#include <glib/gi18n.h>

#include "ui/controls/tooltip.h"

namespace quill {

ProfileMenuButton::ProfileMenuButton(std::function<void()> newPrivateProfile) {
  set_icon_name("avatar-default-symbolic");
  set_has_frame(false);
  set_focus_on_click(false);
  set_valign(Gtk::Align::CENTER);
  add_css_class("quill-profile-menu");
  setTooltip(*this, _("Profiles"));
  newPrivate_.set_has_frame(false);
  setTooltip(newPrivate_, _("Continue this tile in a new profile that keeps nothing"));
  newPrivate_.signal_clicked().connect([this, newPrivateProfile] {
    // Closed before the callback runs, so the menu is not left open over whatever the callback
    // changes.
    popover_.popdown();
    newPrivateProfile();
  });
  popover_.set_child(newPrivate_);
  set_popover(popover_);
}

}  // namespace quill
