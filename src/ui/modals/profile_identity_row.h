#pragma once

#include <glib/gi18n.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <cstddef>

#include "core/app/settings_dialog_model.h"

namespace quill {

// Under a profile's row in the settings: whether it is private, and its network route (the
// proxy and the hosts that bypass it), with why a typed route is not saved.
class ProfileIdentityRow : public Gtk::Box {
 public:
  ProfileIdentityRow(SettingsDialogModel& model, std::size_t row);

  Gtk::CheckButton& privateCheck() { return private_; }
  Gtk::Entry& proxyEntry() { return proxy_; }
  Gtk::Entry& ignoreHostsEntry() { return ignoreHosts_; }
  Gtk::Label& problemLabel() { return problem_; }

 private:
  void showProblem();

  SettingsDialogModel& model_;
  std::size_t row_;
  Gtk::CheckButton private_{_("Private: keeps no history, cookies or site data")};
  Gtk::Entry proxy_;
  Gtk::Entry ignoreHosts_;
  Gtk::Label problem_;
};

}  // namespace quill
