#pragma once

#include <glib/gi18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/settings_dialog_model.h"
#include "core/browser/default_browser.h"
#include "ui/modals/bookmark_settings.h"
#include "ui/modals/history_settings.h"

namespace quill {

// The settings dialog's widgets over its model: theme, search, tile count, profiles and the
// advanced actions. Every change goes out through the model's commit rules.
class SettingsDialog : public Gtk::Box {
 public:
  struct Links {
    std::function<void()> openSettingsFile;
    // Unset when there is no documentation to open: no button then.
    std::function<void()> openDocs;
    std::function<void()> close;
    // Unset where the desktop's default browser is not to be offered: no section then.
    DefaultBrowser* defaultBrowser = nullptr;
    // Shown under "Site permissions" when set.
    Gtk::Widget* sitePermissions = nullptr;
    // Shown under "Blocking exceptions" when set.
    Gtk::Widget* blockingExceptions = nullptr;
    // Shown under "Saved logins" when set.
    Gtk::Widget* savedLogins = nullptr;
    // Shown under "Keyboard" when set.
    Gtk::Widget* keyboard = nullptr;
    // Set: the bookmark section offers importing and exporting.
    BookmarkTransfer* bookmarkTransfer = nullptr;
    // What "Spelling" offers: the installed dictionaries, and the desktop's languages.
    std::vector<std::string> spellingDictionaries = {};
    std::vector<std::string> desktopSpellingLanguages = {};
  };

  SettingsDialog(std::unique_ptr<SettingsDialogModel> model, Links links);
  ~SettingsDialog() override;

  SettingsDialogModel& model() { return *model_; }
  // For tests.
  Gtk::Entry& maxTilesEntry() { return maxTilesEntry_; }
  Gtk::Button& plusButton() { return plus_; }
  Gtk::Button& minusButton() { return minus_; }
  Gtk::Label& tilesWarning() { return tilesWarning_; }
  Gtk::Box& profileRows() { return profileRows_; }
  Gtk::ToggleButton& themeButton(const std::string& mode) { return *themeButtons_.at(mode); }
  Gtk::ToggleButton& engineButton(const std::string& key) { return *engineButtons_.at(key); }
  Gtk::Button& clearHistoryButton() { return clearHistory_; }
  HistorySettings& history() { return *history_; }
  BookmarkSettings& bookmarks() { return *bookmarks_; }
  Gtk::Button& resetDataButton() { return resetData_; }
  // The question a destructive button asks before anything happens.
  Gtk::Box& confirmation() { return confirmation_; }
  Gtk::Label& confirmationText() { return confirmationBody_; }
  Gtk::CheckButton& clearDownloadsToo() { return clearDownloadsToo_; }
  Gtk::Button& confirmButton() { return confirm_; }
  Gtk::Button& cancelButton() { return cancel_; }

 private:
  enum class SectionStyle { plain, muted };
  Gtk::Widget* section(const std::string& title, SectionStyle style = SectionStyle::plain);
  void buildProfileRows();
  void refresh();
  void buildConfirmation();
  void refreshConfirmation();
  void scrollToConfirmation();

  std::unique_ptr<SettingsDialogModel> model_;
  Links links_;
  Observable::ListenerId listener_;
  std::map<std::string, Gtk::ToggleButton*> themeButtons_;
  std::map<std::string, Gtk::ToggleButton*> engineButtons_;
  Gtk::Box customSearch_{Gtk::Orientation::VERTICAL, 4};
  Gtk::Entry customSearchEntry_;
  Gtk::Button minus_, plus_;
  Gtk::Entry maxTilesEntry_;
  Gtk::Label tilesWarning_;
  Gtk::Box profileRows_{Gtk::Orientation::VERTICAL, 6};
  Gtk::Button addProfile_;
  std::unique_ptr<HistorySettings> history_;
  BookmarkSettings* bookmarks_ = nullptr;
  Gtk::Button clearHistory_, resetData_;
  Gtk::Box confirmation_{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label confirmationTitle_, confirmationBody_;
  Gtk::CheckButton clearDownloadsToo_{_("Also clear the downloads list")};
  Gtk::Button cancel_{_("Cancel")}, confirm_;
  SettingsDialogModel::Confirmation shownConfirmation_ = SettingsDialogModel::Confirmation::none;
  sigc::connection onPaint_;
  Gtk::Label status_;
  std::string shownProfiles_;
  // The row whose name field takes the focus when the rows are built next.
  std::optional<std::int64_t> focusProfileId_;
  bool updating_ = false;
};

}  // namespace quill
