#pragma once

#include <glib/gi18n.h>
#include <optional>
#include <string>

namespace quill {

// What the shield in a tile's bar says and offers.
struct BlockingShield {
  bool shown = false;   // only for web pages
  bool active = false;  // the lists apply to this page
  std::string tooltip;
  std::string heading;
  std::string detail;
  std::string siteAction;  // "Allow ads on this site" / "Block again"; empty: none
  bool canReloadWithoutBlocking = false;

  static constexpr char kAllowLabel[] = N_("Allow ads on this site");
  static constexpr char kBlockAgainLabel[] = N_("Block again");
  static constexpr char kReloadLabel[] = N_("Reload without blocking");

  // `site`: the page's site, none for anything but a web page.
  static BlockingShield of(const std::optional<std::string>& site, bool profileBlocks,
                           bool siteAllowed);
  bool operator==(const BlockingShield&) const = default;
};

}  // namespace quill
