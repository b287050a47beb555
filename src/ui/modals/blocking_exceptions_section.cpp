/*
 * Lists, under a heading per profile, the sites on which ads are allowed, and shows an explaining
 * text when there are none. A button asks the allowances to block its site again; the list changes
 * when their listener schedules a rebuild, which throws away all rows and makes them anew.
 */
#include "ui/modals/blocking_exceptions_section.h"

#include <glib/gi18n.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "core/blocking/blocking_shield.h"

namespace quill {

BlockingExceptionsSection::BlockingExceptionsSection(BlockingAllowances& allowances,
                                                     std::vector<ProfileConfig> profiles)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6),
      allowances_(allowances),
      profiles_(std::move(profiles)) {
  add_css_class("quill-blocking-exceptions");
  // Rebuilt on the next turn: the change may come from a button of the rows being replaced.
  listener_ = allowances_.addListener([this] {
    // Drops a rebuild still waiting, so several changes in one turn lead to a single rebuild.
    pendingRebuild_.disconnect();
    pendingRebuild_ = Glib::signal_idle().connect([this] {
      rebuild();
      return false;
    });
  });
  rebuild();
}

BlockingExceptionsSection::~BlockingExceptionsSection() {
  // A waiting rebuild would otherwise run on a destroyed section.
  pendingRebuild_.disconnect();
  allowances_.removeListener(listener_);
}

void BlockingExceptionsSection::rebuild() {
  while (Gtk::Widget* child = get_first_child()) remove(*child);
  rowTexts_.clear();
  bool any = false;
  // Follows the order of the profiles given at construction; sites held for a profile outside that
  // list are not shown.
  for (const ProfileConfig& profile : profiles_) {
    const auto sites = allowances_.sites().find(ProfileId(profile.id));
    // A profile without sites gets no heading.
    if (sites == allowances_.sites().end() || sites->second.empty()) continue;
    any = true;
    auto* heading = Gtk::make_managed<Gtk::Label>(
        textWith(_("Profile %s"), displayableText(profile.label, 40)));
    heading->set_xalign(0);
    heading->add_css_class("heading");
    append(*heading);
    for (const std::string& site : sites->second) {
      rowTexts_.push_back(std::to_string(profile.id) + " · " + site);
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
      auto* name = Gtk::make_managed<Gtk::Label>(displayableText(site, 120));
      name->set_xalign(0);
      name->set_hexpand(true);
      name->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
      row->append(*name);
      auto* block = Gtk::make_managed<Gtk::Button>(_(BlockingShield::kBlockAgainLabel));
      block->set_valign(Gtk::Align::CENTER);
      const ProfileId profileId(profile.id);
      // The site is copied into the callback: the loop's reference points into the allowances' own
      // collection, which blocking again may change.
      block->signal_clicked().connect(
          [this, profileId, site] { allowances_.blockAgain(profileId, site); });
      row->append(*block);
      append(*row);
    }
  }
  if (any) return;
  auto* empty = Gtk::make_managed<Gtk::Label>(
      _("Ads and trackers are blocked on every site. Sites you allow ads on from a tile's shield "
        "are listed here, per profile."));
  empty->set_xalign(0);
  empty->set_wrap(true);
  empty->add_css_class("quill-muted");
  append(*empty);
}

}  // namespace quill
