/*
 * Lists the saved logins by profile and deletes one or all of a profile's. The constructor shows
 * the list's first state and starts loading; when the list reports a change, the whole section is
 * rebuilt from it. Deleting only asks the list, so a row goes away with the rebuild that follows a
 * reported change. rows_ holds the profile and login behind each row, in the order shown.
 */
#include "ui/modals/saved_logins_section.h"

#include <glib/gi18n.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "base/async/run_without_waiting.h"
#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "ui/controls/tooltip.h"

namespace quill {
namespace {

Gtk::Label* mutedLabel(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_wrap(true);
  label->add_css_class("quill-muted");
  return label;
}

}  // namespace

SavedLoginsSection::SavedLoginsSection(WebViewHost& host, std::vector<ProfileConfig> profiles)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6), list_(host), profiles_(std::move(profiles)) {
  add_css_class("quill-saved-logins");
  // Rebuilt on the next turn: the change may come from a button of the rows being replaced.
  listener_ = list_.addListener([this] {
    // A rebuild still waiting is replaced, so several changes within one turn cost a single
    // rebuild.
    pendingRebuild_.disconnect();
    pendingRebuild_ = Glib::signal_idle().connect([this] {
      rebuild();
      // False removes the idle handler after this one run.
      return false;
    });
  });
  // Runs before the load, so that the section has something to show while the keyring is read.
  rebuild();
  std::vector<std::int64_t> ids;
  for (const ProfileConfig& profile : profiles_) ids.push_back(profile.id);
  runWithoutWaiting(list_.load(std::move(ids)), "Listing the saved logins");
}

SavedLoginsSection::~SavedLoginsSection() {
  // The idle handler holds a bare pointer to this section and would run after its end if it were
  // left connected.
  pendingRebuild_.disconnect();
  list_.removeListener(listener_);
}

void SavedLoginsSection::deleteRow(std::size_t index) {
  // An index past the present rows is ignored.
  if (index >= rows_.size()) return;
  runWithoutWaiting(list_.remove(rows_[index].first, rows_[index].second),
                    "Deleting a saved login");
}

void SavedLoginsSection::deleteAll(std::int64_t profileId) {
  // No login given stands for all of the profile's.
  runWithoutWaiting(list_.remove(profileId, std::nullopt), "Deleting a profile's saved logins");
}

void SavedLoginsSection::rebuild() {
  while (Gtk::Widget* child = get_first_child()) remove(*child);
  // Cleared together with the widgets: the delete buttons carry indexes into rows_, so buttons and
  // entries have to be replaced at the same time.
  rowTexts_.clear();
  rows_.clear();
  // Does not end the rebuild: below the error there still follows the reading note, the logins or
  // the empty text.
  if (!list_.error().empty()) {
    append(*mutedLabel(
        textWith(_("The desktop's keyring cannot be reached, so logins cannot be saved: %s"),
                 displayableText(list_.error(), 200))));
  }
  if (!list_.loaded()) {
    append(*mutedLabel(_("Reading the keyring…")));
    return;
  }
  bool any = false;
  for (const ProfileConfig& profile : profiles_) {
    const auto& logins = list_.logins(profile.id);
    // A profile without logins gets no heading; if that holds for all of them, the text at the end
    // appears instead.
    if (logins.empty()) continue;
    any = true;
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* heading = Gtk::make_managed<Gtk::Label>(
        textWith(_("Profile %s"), displayableText(profile.label, 40)));
    heading->set_xalign(0);
    heading->set_hexpand(true);
    heading->add_css_class("heading");
    auto* all = Gtk::make_managed<Gtk::Button>(_("Delete all"));
    all->add_css_class("flat");
    all->signal_clicked().connect([this, id = profile.id] { deleteAll(id); });
    setTooltip(*all, _("Delete every saved login of this profile from the keyring"));
    header->append(*heading);
    header->append(*all);
    append(*header);
    for (const SavedLoginEntry& login : logins) {
      // Taken before the entry is added, so it is the entry's own place. The count runs on across
      // profiles: two logins in the first profile get 0 and 1, and the next profile starts at 2.
      const std::size_t index = rows_.size();
      rows_.emplace_back(profile.id, login);
      rowTexts_.push_back(std::to_string(profile.id) + " · " + login.origin + " · " + login.user);
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
      auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
      texts->set_hexpand(true);
      auto* origin = Gtk::make_managed<Gtk::Label>(displayableText(login.origin, 120));
      origin->set_xalign(0);
      origin->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
      auto* user = Gtk::make_managed<Gtk::Label>(
          login.user.empty() ? _("(no user name)") : displayableText(login.user, 120));
      user->set_xalign(0);
      user->set_ellipsize(Pango::EllipsizeMode::END);
      user->add_css_class("quill-muted");
      user->add_css_class("caption");
      texts->append(*origin);
      texts->append(*user);
      auto* remove = Gtk::make_managed<Gtk::Button>();
      remove->set_icon_name("user-trash-symbolic");
      remove->add_css_class("flat");
      remove->set_valign(Gtk::Align::CENTER);
      setTooltip(*remove, _("Delete this saved login"));
      remove->signal_clicked().connect([this, index] { deleteRow(index); });
      row->append(*texts);
      row->append(*remove);
      append(*row);
    }
  }
  if (any) return;
  append(*mutedLabel(
      _("No saved logins. Logins you choose to save in a tile are kept in the desktop's keyring "
        "and listed here, per profile.")));
}

}  // namespace quill
