#include "core/config/profile_route_text.h"

namespace quill {

std::string profileButtonTooltip(const ProfileConfig& profile) {
  const ProxyRoute route = profile.route();
  std::string text = (profile.isPrivate ? "Private profile " : "Profile ") + profile.label;
  if (route.kind != ProxyRoute::Kind::desktop) text += " · Through " + route.describe();
  return text;
}

std::string routeFailureNote(const ProfileConfig& profile) {
  const ProxyRoute route = profile.route();
  switch (route.kind) {
    case ProxyRoute::Kind::desktop:
    case ProxyRoute::Kind::direct:
      return {};
    case ProxyRoute::Kind::proxy:
      return "Profile " + profile.label + " connects through the proxy " + route.uri + ".";
    case ProxyRoute::Kind::refused:
      return "Profile " + profile.label +
             " loads nothing until its proxy setting is mended: " + route.reason;
  }
  return {};
}

}  // namespace quill
