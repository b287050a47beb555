/*
 * Turns a profile's route into proxy settings on a GIO socket client or a libsoup session, before
 * it connects. Refused changes nothing, just like desktop, so callers must test for it themselves.
 */
#include "core/browser/network_route.h"

#include <vector>

#include "base/utils/gobject_ptr.h"

namespace quill {
namespace {

// Nothing for the desktop's own resolver.
GObjectPtr<GProxyResolver> resolverFor(const ProxyRoute& route) {
  // GLib expects a null-terminated array. The pointers borrow the route's strings, which is enough
  // because the resolver copies them.
  std::vector<const char*> ignoreHosts;
  for (const std::string& host : route.ignoreHosts) ignoreHosts.push_back(host.c_str());
  ignoreHosts.push_back(nullptr);
  return GObjectPtr<GProxyResolver>(
      g_simple_proxy_resolver_new(route.uri.c_str(), const_cast<gchar**>(ignoreHosts.data())));
}

}  // namespace

void applyRoute(GSocketClient* client, const ProxyRoute& route) {
  switch (route.kind) {
    case ProxyRoute::Kind::desktop:
    case ProxyRoute::Kind::refused:
      return;
    case ProxyRoute::Kind::direct:
      g_socket_client_set_enable_proxy(client, FALSE);
      return;
    case ProxyRoute::Kind::proxy:
      // The client takes its own reference, so the temporary resolver may go at the end of this
      // statement.
      g_socket_client_set_proxy_resolver(client, resolverFor(route).get());
      return;
  }
}

void applyRoute(SoupSession* session, const ProxyRoute& route) {
  switch (route.kind) {
    case ProxyRoute::Kind::desktop:
    case ProxyRoute::Kind::refused:
      return;
    case ProxyRoute::Kind::direct:
      // An explicit null turns proxies off for a session; leaving the resolver unset would mean
      // the desktop's.
      soup_session_set_proxy_resolver(session, nullptr);
      return;
    case ProxyRoute::Kind::proxy:
      soup_session_set_proxy_resolver(session, resolverFor(route).get());
      return;
  }
}

}  // namespace quill
