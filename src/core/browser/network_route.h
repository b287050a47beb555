#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "base/utils/proxy_route.h"

namespace quill {

// The app's own connections (the probes, the update check) go the route of the profile they
// are made for, as its pages do. A refused route is not applied: the caller does not connect.
void applyRoute(GSocketClient* client, const ProxyRoute& route);
void applyRoute(SoupSession* session, const ProxyRoute& route);

}  // namespace quill
