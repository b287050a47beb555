/*
 * Defines which permission names are valid, how they read to the user, and which origin an answer
 * is kept under. Names come from a fixed table, except storage access, whose name carries a domain
 * after a prefix. Functions that take a name try the prefix first and then the table.
 */
#include "core/permissions/site_permission.h"

#include <glib/gi18n.h>
#include <algorithm>
#include <array>
#include <utility>

#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

constexpr std::string_view kStorageAccessPrefix = "storageAccess:";
constexpr std::size_t kMaxHostLength = 253;

struct PermissionText {
  std::string_view name;
  std::string_view phrase;
  std::string_view label;
};

// The texts are only marked for translation here and are translated where they are used. Each view
// covers a whole literal, so its data() ends in a null as gettext needs.
constexpr std::array<PermissionText, 9> kPermissions{{
    {"notifications", N_("show notifications"), N_("Notifications")},
    {"geolocation", N_("know your location"), N_("Location")},
    {"camera", N_("use your camera"), N_("Camera")},
    {"microphone", N_("use your microphone"), N_("Microphone")},
    {"screen", N_("share your screen"), N_("Screen sharing")},
    {"clipboardRead", N_("read your clipboard"), N_("Clipboard")},
    {"pointerLock", N_("hide and lock your pointer"), N_("Pointer lock")},
    {"mediaKeys", N_("play protected media"), N_("Protected media")},
    {"deviceInfo", N_("see your cameras and microphones"), N_("Device list")},
}};

const PermissionText* find(std::string_view name) {
  const auto* it = std::find_if(kPermissions.begin(), kPermissions.end(),
                                [&](const PermissionText& text) { return text.name == name; });
  return it == kPermissions.end() ? nullptr : &*it;
}

// Upper case is left out because the caller lowers the text first. A colon fails, so a domain with
// a port gets no name.
bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Gives a view into the name, valid as long as the name is. The domain is not checked here: the
// bare prefix gives an empty domain, not nothing.
std::optional<std::string_view> storageAccessDomain(std::string_view name) {
  if (name.substr(0, kStorageAccessPrefix.size()) != kStorageAccessPrefix) return std::nullopt;
  return name.substr(kStorageAccessPrefix.size());
}

}  // namespace

std::optional<std::string> storageAccessPermission(std::string_view domain) {
  const std::string lower = toLowerAscii(domain);
  if (lower.empty() || lower.size() > kMaxHostLength ||
      !std::all_of(lower.begin(), lower.end(), isHostCharacter))
    return std::nullopt;
  return std::string(kStorageAccessPrefix) + lower;
}

bool isKnownPermission(std::string_view name) {
  // A storage name is known only if building it again gives the same text.
  // "storageAccess:Example.org" comes back in lower case and is refused, so each domain has one
  // spelling.
  if (auto domain = storageAccessDomain(name))
    return storageAccessPermission(*domain) == std::string(name);
  return find(name) != nullptr;
}

std::string permissionPhrase(std::string_view name) {
  if (auto domain = storageAccessDomain(name))
    return textWith(_("let %s use its cookies and data here"), std::string(*domain));
  // A name outside the table is still shown, as it stands.
  const PermissionText* text = find(name);
  return text ? std::string(_(text->phrase.data())) : textWith(_("use %s"), std::string(name));
}

std::string permissionLabel(std::string_view name) {
  if (auto domain = storageAccessDomain(name))
    return textWith(_("Storage for %s"), std::string(*domain));
  const PermissionText* text = find(name);
  return text ? std::string(_(text->label.data())) : std::string(name);
}

std::optional<std::string> permissionOriginOf(std::string_view url) {
  const std::optional<ParsedUri> uri = parseUri(url);
  if (!uri || (uri->scheme != "http" && uri->scheme != "https")) return std::nullopt;
  if (uri->host.empty() || uri->host.size() > kMaxHostLength) return std::nullopt;
  // The host as the parser gives it, with nothing a display could be misled by.
  if (std::any_of(uri->host.begin(), uri->host.end(), [](char c) {
        // Without the cast, bytes above 0x7F could be negative and count as control characters.
        return static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '@' || c == '\\';
      }))
    return std::nullopt;
  // A colon in the host means an IPv6 address. It gets brackets, as in "[::1]", so that a port
  // after it stays distinct.
  const bool ipv6 = uri->host.find(':') != std::string::npos;
  std::string origin = uri->scheme + "://" + (ipv6 ? "[" + uri->host + "]" : uri->host);
  // A negative port means that the parser gave none.
  if (uri->port >= 0) origin += ":" + std::to_string(uri->port);
  return origin;
}

}  // namespace quill
