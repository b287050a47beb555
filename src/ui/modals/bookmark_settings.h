#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/switch.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/async/task.h"
#include "core/app/settings_dialog_model.h"
#include "core/bookmarks/bookmark_transfer.h"

namespace quill {

// The dialog's bookmark controls: the switch that shares bookmarks across profiles, and, where
// files can be chosen, importing a bookmark file into a chosen profile and exporting one
// profile's bookmarks, with what came of it.
class BookmarkSettings : public Gtk::Box {
 public:
  // Without `transfer`: no import and export.
  BookmarkSettings(SettingsDialogModel& model, BookmarkTransfer* transfer);
  ~BookmarkSettings() override;

  Gtk::Switch& shareSwitch() { return share_; }
  Gtk::DropDown& profileChooser() { return profile_; }
  Gtk::Button& importButton() { return import_; }
  Gtk::Button& exportButton() { return export_; }
  Gtk::Label& status() { return status_; }
  // Follows the model: the switch and the profiles offered.
  void refresh();

 private:
  std::optional<std::int64_t> chosenProfile() const;
  void start(Task<std::optional<std::string>> work);
  void finished(const std::optional<std::string>& notice);
  static Task<void> showWhenDone(Task<std::optional<std::string>> work,
                                 std::weak_ptr<BookmarkSettings*> self);

  SettingsDialogModel& model_;
  BookmarkTransfer* transfer_;
  Gtk::Switch share_;
  Gtk::DropDown profile_;
  Glib::RefPtr<Gtk::StringList> profileNames_;
  std::vector<std::int64_t> profileIds_;
  Gtk::Button import_, export_;
  Gtk::Label status_;
  bool updating_ = false;
  bool busy_ = false;
  // An import outlives a closed dialog: its end finds this gone.
  std::shared_ptr<BookmarkSettings*> self_;
};

}  // namespace quill
