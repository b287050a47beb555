#pragma once

#include <glib/gi18n.h>
#include <gtkmm/button.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include <functional>

namespace quill {

// The tile bar's profile menu: what the profile buttons do not offer themselves.
class ProfileMenuButton : public Gtk::MenuButton {
 public:
  explicit ProfileMenuButton(std::function<void()> newPrivateProfile);

  Gtk::Button& newPrivateProfileItem() { return newPrivate_; }

 private:
  Gtk::Popover popover_;
  Gtk::Button newPrivate_{_("New private profile")};
};

}  // namespace quill
