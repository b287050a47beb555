#include "ui/modals/history_settings.h"

#include <glib/gi18n.h>

namespace quill {
namespace {

constexpr const char* kEveryProfile = N_("All profiles");

std::string profileName(const EditableProfile& profile) {
  return profile.label.empty() ? _("Unnamed") : profile.label;
}

}  // namespace

HistorySettings::HistorySettings(SettingsDialogModel& model)
    : model_(model), scopeNames_(Gtk::StringList::create({_(kEveryProfile)})) {
  auto* label = Gtk::make_managed<Gtk::Label>(_("Share history across profiles"));
  label->set_xalign(0);
  label->set_hexpand(true);
  auto* hint = Gtk::make_managed<Gtk::Label>(
      _("When off, the address field of a tile suggests only what its own profile visited."));
  hint->add_css_class("quill-muted");
  hint->set_xalign(0);
  hint->set_wrap(true);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  texts->set_hexpand(true);
  texts->append(*label);
  texts->append(*hint);
  share_.set_valign(Gtk::Align::CENTER);
  share_.property_active().signal_changed().connect([this] {
    if (!updating_) model_.setShareHistory(share_.get_active());
  });
  shareRow_.append(*texts);
  shareRow_.append(share_);

  scope_.set_model(scopeNames_);
  scope_.set_tooltip_text(_("Whose history Clear history removes"));
  scope_.property_selected().signal_changed().connect([this] {
    if (updating_) return;
    const guint selected = scope_.get_selected();
    if (selected == 0 || selected > scopeProfiles_.size())
      model_.selectHistoryScope(std::nullopt);
    else
      model_.selectHistoryScope(scopeProfiles_[selected - 1]);
  });
  refresh();
}

void HistorySettings::refresh() {
  updating_ = true;
  share_.set_active(model_.shareHistory());
  std::vector<Glib::ustring> names{_(kEveryProfile)};
  std::vector<std::int64_t> ids;
  for (const EditableProfile& profile : model_.profiles()) {
    names.emplace_back(profileName(profile));
    ids.push_back(profile.id);
  }
  std::vector<Glib::ustring> shown;
  for (guint i = 0; i < scopeNames_->get_n_items(); ++i)
    shown.push_back(scopeNames_->get_string(i));
  if (shown != names) scopeNames_->splice(0, scopeNames_->get_n_items(), names);
  scopeProfiles_ = std::move(ids);
  guint selected = 0;
  if (const auto scope = model_.historyScope()) {
    for (std::size_t i = 0; i < scopeProfiles_.size(); ++i) {
      if (scopeProfiles_[i] == *scope) selected = static_cast<guint>(i + 1);
    }
  }
  if (scope_.get_selected() != selected) scope_.set_selected(selected);
  scope_.set_sensitive(!model_.isClearingHistory() && !model_.isResettingData());
  updating_ = false;
}

}  // namespace quill
