/*
 * Puts a profile's proxy route into translated sentences, for a button's tooltip and for the page
 * of a failed load. Both functions ask the profile for its route on each call and choose the
 * wording by its kind.
 */
#include "core/config/profile_route_text.h"
#include "base/utils/text_with.h"

#include <glib/gi18n.h>

namespace quill {

std::string profileButtonTooltip(const ProfileConfig& profile) {
  const ProxyRoute route = profile.route();
  std::string text =
      textWith(profile.isPrivate ? _("Private profile %s") : _("Profile %s"), profile.label);
  // A direct connection is named here as well, though routeFailureNote() says nothing about it.
  if (route.kind != ProxyRoute::Kind::desktop)
    text += " · " + textWith(_("Through %s"), route.describe());
  return text;
}

std::string routeFailureNote(const ProfileConfig& profile) {
  const ProxyRoute route = profile.route();
  switch (route.kind) {
    case ProxyRoute::Kind::desktop:
    case ProxyRoute::Kind::direct:
      return {};
    case ProxyRoute::Kind::proxy:
      return textWith(_("Profile %s connects through the proxy %s."), profile.label, route.uri);
    case ProxyRoute::Kind::refused:
      return textWith(_("Profile %s loads nothing until its proxy setting is mended: %s"),
                      profile.label, route.reason);
  }
  return {};
}

}  // namespace quill
