#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/togglebutton.h>

#include <functional>
#include <vector>

#include "core/app/browser_app_state.h"
#include "core/app/welcome_start.h"

namespace quill {

// The top of the welcome screen: the first things a new user needs before the list of keys.
// An address field and "New tile", the profiles to open them in, and where the settings are.
class WelcomeStartView : public Gtk::Box {
 public:
  WelcomeStartView(BrowserAppState& app, std::function<void()> openSettings);

  Gtk::Entry& addressField() { return address_; }
  Gtk::Button& newTileButton() { return newTile_; }
  Gtk::Button& settingsButton() { return settings_; }
  const std::vector<Gtk::ToggleButton*>& profileChoices() const { return profileChoices_; }

 private:
  Gtk::Widget* buildAddressRow();
  Gtk::Widget* buildProfiles();
  Gtk::Widget* buildSettingsRow();
  void open();

  BrowserAppState& app_;
  WelcomeStart start_;
  std::function<void()> openSettings_;
  Gtk::Entry address_;
  Gtk::Button newTile_;
  Gtk::Button settings_;
  std::vector<Gtk::ToggleButton*> profileChoices_;
};

}  // namespace quill
