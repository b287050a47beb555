/*
 * Turns the page's site, the profile's switch and the site's own exemption into the texts and
 * flags of the shield. The cases are tried in order and the first that holds returns, so a profile
 * with blocking off hides any exemption of the site. Fields a case leaves alone keep their
 * defaults.
 */
#include "core/blocking/blocking_shield.h"
#include "base/utils/text_with.h"

#include <glib/gi18n.h>

namespace quill {

BlockingShield BlockingShield::of(const std::optional<std::string>& site, bool profileBlocks,
                                  bool siteAllowed) {
  BlockingShield shield;
  if (!site) return shield;
  shield.shown = true;
  // siteAction stays empty here, so no choice for the single site is offered.
  if (!profileBlocks) {
    shield.tooltip = _("Blocking is off");
    shield.heading = _("Ads and trackers are not blocked in this profile");
    shield.detail = _("Blocking is switched off for this profile in the settings.");
    return shield;
  }
  if (siteAllowed) {
    shield.tooltip = _("Ads allowed on this site");
    shield.heading = textWith(_("Ads are allowed on %s"), *site);
    shield.detail = _("Trackers and ads load on this site's pages in this profile.");
    shield.siteAction = _(kBlockAgainLabel);
    return shield;
  }
  shield.active = true;
  shield.tooltip = _("Blocking ads and trackers");
  shield.heading = textWith(_("Blocking ads and trackers on %s"), *site);
  shield.detail = _("Requests the filter lists name never leave this page.");
  shield.siteAction = _(kAllowLabel);
  shield.canReloadWithoutBlocking = true;
  return shield;
}

}  // namespace quill
