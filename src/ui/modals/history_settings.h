#pragma once

#include <gtkmm/box.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/switch.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app/settings_dialog_model.h"

namespace quill {

// The dialog's history controls: the switch that shares history across profiles, and the choice
// of whose history "Clear history" clears (every profile's, or one's).
class HistorySettings {
 public:
  explicit HistorySettings(SettingsDialogModel& model);

  // "Share history across profiles" with its switch.
  Gtk::Box& shareRow() { return shareRow_; }
  Gtk::Switch& shareSwitch() { return share_; }
  // Beside the "Clear history" button.
  Gtk::DropDown& scopeChooser() { return scope_; }
  // Follows the model: the switch, the profiles offered and the one chosen.
  void refresh();

 private:
  SettingsDialogModel& model_;
  Gtk::Box shareRow_{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Switch share_;
  Gtk::DropDown scope_;
  Glib::RefPtr<Gtk::StringList> scopeNames_;
  // The profile of each entry after the first ("All profiles").
  std::vector<std::int64_t> scopeProfiles_;
  bool updating_ = false;
};

}  // namespace quill
