/*
 * Builds the bookmark controls and keeps them in step with the settings model. The switch writes
 * to the model directly, while import and export run as tasks: start locks both buttons,
 * showWhenDone waits for the result, and finished unlocks them and shows the notice. The task
 * holds only a weak pointer to the controls, as they may be gone by then.
 */
#include "ui/modals/bookmark_settings.h"

#include <glib/gi18n.h>

#include "base/async/run_without_waiting.h"
#include "ui/controls/tooltip.h"

namespace quill {

BookmarkSettings::BookmarkSettings(SettingsDialogModel& model, BookmarkTransfer* transfer)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8),
      model_(model),
      transfer_(transfer),
      profileNames_(Gtk::StringList::create({})),
      self_(std::make_shared<BookmarkSettings*>(this)) {
  auto* shareRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  auto* label = Gtk::make_managed<Gtk::Label>(_("Share bookmarks across profiles"));
  label->set_xalign(0);
  auto* hint = Gtk::make_managed<Gtk::Label>(
      _("When off, a tile's star and address field show only its own profile's bookmarks."));
  hint->add_css_class("quill-muted");
  hint->set_xalign(0);
  hint->set_wrap(true);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  texts->set_hexpand(true);
  texts->append(*label);
  texts->append(*hint);
  share_.set_valign(Gtk::Align::CENTER);
  share_.property_active().signal_changed().connect([this] {
    // refresh sets the switch from the model, which fires this signal too; the flag keeps that
    // from being written back as a user's choice.
    if (!updating_) model_.setShareBookmarks(share_.get_active());
  });
  shareRow->append(*texts);
  shareRow->append(share_);
  append(*shareRow);
  // Without a transfer the file row and the status line are never added, only the share switch.
  if (!transfer_) {
    refresh();
    return;
  }

  auto* files = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* of = Gtk::make_managed<Gtk::Label>(_("Profile"));
  files->append(*of);
  profile_.set_model(profileNames_);
  profile_.set_tooltip_text(_("Whose bookmarks are imported into or exported"));
  files->append(profile_);
  import_.set_label(_("Import Bookmarks…"));
  setTooltip(import_, _("Add the bookmarks of a file another browser exported"));
  export_.set_label(_("Export Bookmarks…"));
  setTooltip(export_, _("Write this profile's bookmarks to a file other browsers import"));
  import_.signal_clicked().connect([this] {
    if (const auto profile = chosenProfile()) start(transfer_->importInto(ProfileId(*profile)));
  });
  export_.signal_clicked().connect([this] {
    if (const auto profile = chosenProfile()) start(transfer_->exportFrom(ProfileId(*profile)));
  });
  files->append(import_);
  files->append(export_);
  append(*files);
  status_.add_css_class("quill-muted");
  status_.set_xalign(0);
  status_.set_wrap(true);
  status_.set_visible(false);
  append(status_);
  refresh();
}

BookmarkSettings::~BookmarkSettings() {
  // From here on a task that ends finds its weak pointer expired and leaves these controls alone.
  self_.reset();
}

void BookmarkSettings::refresh() {
  updating_ = true;
  share_.set_active(model_.shareBookmarks());
  std::vector<Glib::ustring> names;
  std::vector<std::int64_t> ids;
  for (const EditableProfile& profile : model_.profiles()) {
    names.emplace_back(profile.label.empty() ? std::to_string(profile.id) : profile.label);
    ids.push_back(profile.id);
  }
  std::vector<Glib::ustring> shown;
  for (guint i = 0; i < profileNames_->get_n_items(); ++i)
    shown.push_back(profileNames_->get_string(i));
  // The names are replaced only when they differ, as replacing them disturbs the selection in the
  // drop-down.
  if (shown != names) {
    // Must be read before the names and profileIds_ change, because it turns a position into an id
    // through the old list.
    const std::optional<std::int64_t> chosen = chosenProfile();
    profileNames_->splice(0, profileNames_->get_n_items(), names);
    guint selected = 0;
    // Finds the chosen profile at its new position: with ids 1, 2, 3 and 3 chosen, removing 1
    // moves the selection from position 2 to 1. If the chosen profile is gone, the first one is
    // selected.
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (chosen && ids[i] == *chosen) selected = static_cast<guint>(i);
    }
    profile_.set_selected(selected);
  }
  profileIds_ = std::move(ids);
  import_.set_sensitive(!busy_ && !profileIds_.empty());
  export_.set_sensitive(!busy_ && !profileIds_.empty());
  updating_ = false;
}

std::optional<std::int64_t> BookmarkSettings::chosenProfile() const {
  const guint selected = profile_.get_selected();
  // Also covers an empty list and no selection, which GTK reports as the largest guint.
  if (selected >= profileIds_.size()) return std::nullopt;
  return profileIds_[selected];
}

void BookmarkSettings::start(Task<std::optional<std::string>> work) {
  // Set before refresh, which disables both buttons while busy_ holds, so a second transfer cannot
  // be started from them.
  busy_ = true;
  refresh();
  runWithoutWaiting(showWhenDone(std::move(work), self_), "Importing or exporting bookmarks");
}

// Static, with its arguments taken by value, so the waiting coroutine does not depend on the
// controls staying alive.
Task<void> BookmarkSettings::showWhenDone(Task<std::optional<std::string>> work,
                                          std::weak_ptr<BookmarkSettings*> self) {
  const std::optional<std::string> notice = co_await work;
  if (const std::shared_ptr<BookmarkSettings*> alive = self.lock()) (*alive)->finished(notice);
}

void BookmarkSettings::finished(const std::optional<std::string>& notice) {
  busy_ = false;
  refresh();
  // Without a notice the status line keeps what it showed before.
  if (!notice) return;
  status_.set_text(*notice);
  status_.set_visible(true);
}

}  // namespace quill
