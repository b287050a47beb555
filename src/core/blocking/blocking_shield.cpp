#include "core/blocking/blocking_shield.h"

namespace quill {

BlockingShield BlockingShield::of(const std::optional<std::string>& site, bool profileBlocks,
                                  bool siteAllowed) {
  BlockingShield shield;
  if (!site) return shield;
  shield.shown = true;
  if (!profileBlocks) {
    shield.tooltip = "Blocking is off";
    shield.heading = "Ads and trackers are not blocked in this profile";
    shield.detail = "Blocking is switched off for this profile in the settings.";
    return shield;
  }
  if (siteAllowed) {
    shield.tooltip = "Ads allowed on this site";
    shield.heading = "Ads are allowed on " + *site;
    shield.detail = "Trackers and ads load on this site's pages in this profile.";
    shield.siteAction = kBlockAgainLabel;
    return shield;
  }
  shield.active = true;
  shield.tooltip = "Blocking ads and trackers";
  shield.heading = "Blocking ads and trackers on " + *site;
  shield.detail = "Requests the filter lists name never leave this page.";
  shield.siteAction = kAllowLabel;
  shield.canReloadWithoutBlocking = true;
  return shield;
}

}  // namespace quill
