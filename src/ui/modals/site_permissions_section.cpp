/*
 * Shows the stored site decisions of each given profile and sends the user's changes back to the
 * permission store. The widgets are never edited in place: a row's button calls the store, the
 * store's listener schedules a rebuild for when the main loop is idle, and that rebuild discards
 * every child and creates new ones from the store's entries. The store is held by reference, so it
 * has to outlive this widget.
 */
#include "ui/modals/site_permissions_section.h"

#include <glib/gi18n.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/togglebutton.h>

#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "core/permissions/site_permission.h"
#include "ui/controls/tooltip.h"

namespace quill {

SitePermissionsSection::SitePermissionsSection(SitePermissions& permissions,
                                               std::vector<ProfileConfig> profiles)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6),
      permissions_(permissions),
      profiles_(std::move(profiles)) {
  add_css_class("quill-site-permissions");
  // Rebuilt on the next turn: the change may come from a button of the rows being replaced.
  listener_ = permissions_.addListener([this] {
    // Dropping the rebuild still waiting folds several changes in one turn into a single rebuild.
    pendingRebuild_.disconnect();
    pendingRebuild_ = Glib::signal_idle().connect([this] {
      rebuild();
      // Returning false makes the idle handler run once; true would rebuild over and over.
      return false;
    });
  });
  rebuild();
}

// Both callbacks capture this, so a waiting rebuild and the listener must go before the members
// do.
SitePermissionsSection::~SitePermissionsSection() {
  pendingRebuild_.disconnect();
  permissions_.removeListener(listener_);
}

std::vector<std::string> SitePermissionsSection::rowTexts() const {
  return rowTexts_;
}

void SitePermissionsSection::rebuild() {
  while (Gtk::Widget* child = get_first_child()) remove(*child);
  rowTexts_.clear();
  // Stays false only when no profile has an entry, which is when the placeholder text at the end
  // is shown.
  bool any = false;
  for (const ProfileConfig& profile : profiles_) {
    const std::vector<SitePermissionEntry> entries = permissions_.entries(profile.id);
    if (entries.empty()) continue;
    any = true;
    auto* heading = Gtk::make_managed<Gtk::Label>(
        textWith(_("Profile %s"), displayableText(profile.label, 40)));
    heading->set_xalign(0);
    heading->add_css_class("heading");
    append(*heading);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    for (const SitePermissionEntry& entry : entries) appendRow(*list, profile.id, entry);
    append(*list);
  }
  if (any) return;
  auto* empty = Gtk::make_managed<Gtk::Label>(
      _("No site has asked yet. Answers you give a site in a tile are listed here, per profile."));
  empty->set_xalign(0);
  empty->set_wrap(true);
  empty->add_css_class("quill-muted");
  append(*empty);
}

void SitePermissionsSection::appendRow(Gtk::Box& list, std::int64_t profileId,
                                       const SitePermissionEntry& entry) {
  const bool allowed = entry.decision == PermissionDecision::allow;
  // Holds the profile id, the origin as stored and an untranslated decision, while the visible
  // label shows the origin through displayableText.
  rowTexts_.push_back(std::to_string(profileId) + " · " + entry.origin + " · " +
                      permissionLabel(entry.permission) + " · " + (allowed ? "allow" : "deny"));
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  texts->set_hexpand(true);
  auto* origin = Gtk::make_managed<Gtk::Label>(displayableText(entry.origin, 120));
  origin->set_xalign(0);
  origin->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  auto* permission = Gtk::make_managed<Gtk::Label>(permissionLabel(entry.permission));
  permission->set_xalign(0);
  permission->set_ellipsize(Pango::EllipsizeMode::END);
  permission->add_css_class("quill-muted");
  permission->add_css_class("caption");
  texts->append(*origin);
  texts->append(*permission);
  row->append(*texts);

  auto* choice = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
  choice->add_css_class("linked");
  choice->set_valign(Gtk::Align::CENTER);
  auto* allow = Gtk::make_managed<Gtk::ToggleButton>(_("Allow"));
  auto* deny = Gtk::make_managed<Gtk::ToggleButton>(_("Deny"));
  // Grouping makes the two exclusive. The initial state is set before the handlers are connected,
  // so building a row writes nothing to the store.
  deny->set_group(*allow);
  (allowed ? allow : deny)->set_active(true);
  // The entry is captured by value because the parameter refers to a vector local to rebuild(),
  // gone by the time a button is clicked.
  const auto decide = [this, profileId, entry](PermissionDecision decision) {
    if (decision != entry.decision)
      permissions_.change(profileId, entry.origin, entry.permission, decision);
  };
  // A switch toggles both buttons, so each handler acts only when its own button turned on: going
  // from Allow to Deny, this one sees false and the other calls change() once.
  allow->signal_toggled().connect([allow, decide] {
    if (allow->get_active()) decide(PermissionDecision::allow);
  });
  deny->signal_toggled().connect([deny, decide] {
    if (deny->get_active()) decide(PermissionDecision::deny);
  });
  choice->append(*allow);
  choice->append(*deny);
  row->append(*choice);

  auto* forget = Gtk::make_managed<Gtk::Button>();
  forget->set_icon_name("user-trash-symbolic");
  forget->add_css_class("flat");
  forget->set_valign(Gtk::Align::CENTER);
  setTooltip(*forget, _("Forget: the site asks again"));
  forget->signal_clicked().connect(
      [this, profileId, entry] { permissions_.forget(profileId, entry.origin, entry.permission); });
  row->append(*forget);
  list.append(*row);
}

}  // namespace quill
