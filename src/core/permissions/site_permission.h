#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill {

// What a site may ask for, by the name the permissions file and the channel use: "notifications",
// "geolocation", "camera", "microphone", "screen", "clipboardRead", "pointerLock", "mediaKeys",
// "deviceInfo", and "storageAccess:<domain>" for a framed domain's access to its own storage on
// the site.
bool isKnownPermission(std::string_view name);

// The storage-access name for a framed domain, or nothing when the domain is not a plain host
// name.
std::optional<std::string> storageAccessPermission(std::string_view domain);

// Completes "<site> wants to …": "show notifications", "know your location".
std::string permissionPhrase(std::string_view name);

// A short name for lists: "Notifications", "Location".
std::string permissionLabel(std::string_view name);

// The origin a permission is kept for: "scheme://host" or "scheme://host:port" (the scheme's
// default port left out), lower case. Only web pages (http, https) get one; a host name longer
// than DNS allows gets none.
std::optional<std::string> permissionOriginOf(std::string_view url);

}  // namespace quill
