/*
 * Shows a label for a private profile and hides it for any other or for null; the tooltip is set
 * only when shown, since it needs the profile.
 */
#include "ui/tiles/private_profile_mark.h"

#include <glib/gi18n.h>

#include "core/config/profile_route_text.h"
#include "ui/controls/tooltip.h"

namespace quill {

PrivateProfileMark::PrivateProfileMark() : Gtk::Label(_("Private")) {
  add_css_class("quill-private-mark");
  set_valign(Gtk::Align::CENTER);
  set_visible(false);
}

void PrivateProfileMark::show(const ProfileConfig* profile) {
  const bool shown = profile && profile->isPrivate;
  set_visible(shown);
  if (shown)
    setTooltip(*this, profileButtonTooltip(*profile) + " · " + _("Keeps nothing after it closes"));
}

}  // namespace quill
