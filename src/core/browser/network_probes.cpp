/*
 * Starts asynchronous connection and HEAD probes and writes their outcome to the debug log. Both
 * kinds pass the same URL filter, then put their state on the heap and release it to a completion
 * callback, which takes it back and frees it. No cancellable is passed, so a started probe runs
 * until it succeeds, fails or times out. The callbacks need the main context they were started on
 * to keep running.
 */
#include "core/browser/network_probes.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <optional>

#include "base/async/guarded_callback.h"
#include "base/utils/debug_log.h"
#include "base/utils/gobject_ptr.h"
#include "base/utils/url_utils.h"
#include "core/browser/network_route.h"

namespace quill {
namespace {

constexpr guint kHttpProbeTimeoutSeconds = 2;

struct ProbeTarget {
  std::string host;
  std::int64_t port;
  std::string label() const { return host + ":" + std::to_string(port); }
};

// The "bad ports" every browser engine refuses, in ascending order.
constexpr std::array<std::int64_t, 83> kRestrictedPorts = {
    0,    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,
    37,   42,   43,   53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,
    110,  111,  113,  115,  117,  119,  123,  135,  137,  139,  143,  161,  179,  389,
    427,  465,  512,  513,  514,  515,  526,  530,  531,  532,  540,  548,  554,  556,
    563,  587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049, 3659, 4045,
    4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080};

// Gives nothing for a URL that must not be probed: one that does not parse, has no host or a space
// in it, or leads to a restricted port. A URL with port 25 stops here.
std::optional<ParsedUri> probeableUri(const std::string& url) {
  auto uri = parseUri(url);
  if (!uri || uri->host.empty() || uri->host.find(' ') != std::string::npos) return std::nullopt;
  if (isRestrictedPort(effectivePort(*uri))) return std::nullopt;
  return uri;
}

struct ConnectivityProbe {
  ProbeTarget target;
  GObjectPtr<GSocketClient> client;
};

// Owning the state from the first line frees it on both paths. The finish call gives either a
// connection or an error, so the error can be read without a check in the else branch.
void onConnected(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ConnectivityProbe> probe(static_cast<ConnectivityProbe*>(data));
  GError* rawError = nullptr;
  GObjectPtr<GSocketConnection> connection(
      g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, &rawError));
  GErrorPtr error(rawError);
  if (connection) {
    debugLog("Connectivity ok " + probe->target.label());
    // Reaching the port is the whole result, so the connection is closed with no request sent.
    g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
  } else {
    debugLog("Connectivity failed " + probe->target.label() + " " + error->message);
  }
}

// The message is kept because finishing the request returns only the body stream, while the status
// is read from the message.
struct HttpProbe {
  ProbeTarget target;
  GObjectPtr<SoupSession> session;
  GObjectPtr<SoupMessage> message;
};

void onHttpResponse(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<HttpProbe> probe(static_cast<HttpProbe*>(data));
  GError* rawError = nullptr;
  GObjectPtr<GInputStream> body(soup_session_send_finish(SOUP_SESSION(source), result, &rawError));
  GErrorPtr error(rawError);
  // A stream means that the server answered, whatever the status: a 404 is logged with its number
  // and not as a failure.
  if (body) {
    debugLog("HTTP probe " + probe->target.label() + " " +
             std::to_string(soup_message_get_status(probe->message.get())));
    // The status is all we wanted: close without reading a body of unknown size.
    g_input_stream_close(body.get(), nullptr, nullptr);
  } else {
    debugLog("HTTP probe failed " + probe->target.label() + " " + error->message);
  }
  // The session served this one request; aborting it also closes a connection it kept open for
  // reuse.
  soup_session_abort(probe->session.get());
}

}  // namespace

void SystemNetworkProbes::probeConnectivity(const std::string& url, const ProxyRoute& route) {
  const auto uri = probeableUri(url);
  // A refused route has to stop here: applyRoute leaves the client unchanged for it, and the
  // connection would go by the desktop's settings.
  if (!uri || route.kind == ProxyRoute::Kind::refused) return;
  auto probe = std::make_unique<ConnectivityProbe>();
  probe->target = {uri->host, effectivePort(*uri)};
  probe->client.reset(g_socket_client_new());
  applyRoute(probe->client.get(), route);
  GObjectPtr<GSocketConnectable> address(
      g_network_address_new(uri->host.c_str(), static_cast<guint16>(probe->target.port)));
  // Read before the call, because the order in which arguments are evaluated is not fixed: once
  // release() has run, probe is null.
  GSocketClient* client = probe->client.get();
  g_socket_client_connect_async(client, address.get(), nullptr,
                                guardedCallback<"Probing a connection", &onConnected>,
                                probe.release());
}

void SystemNetworkProbes::probeHttp(const std::string& url, const ProxyRoute& route) {
  const auto uri = probeableUri(url);
  if (!uri || uri->scheme != "http" || route.kind == ProxyRoute::Kind::refused) return;
  auto probe = std::make_unique<HttpProbe>();
  // A negative port means the URL names none, so the label shows 80; with port 8080 it shows 8080.
  probe->target = {uri->host, uri->port >= 0 ? uri->port : 80};
  GError* rawError = nullptr;
  // Parsed again with GLib, since the origin is built from a GUri. This can fail even though the
  // first parser took the URL.
  GUri* parsed = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &rawError);
  GErrorPtr error(rawError);
  if (!parsed) {
    debugLog("HTTP probe failed " + probe->target.label() + " " + error->message);
    return;
  }
  // The origin only: no user name, path, query or fragment of the page.
  GUri* origin = g_uri_build(G_URI_FLAGS_NONE, "http", nullptr, g_uri_get_host(parsed),
                             g_uri_get_port(parsed), "/", nullptr, nullptr);
  g_uri_unref(parsed);
  // The message keeps its own hold on the address, so the origin can be released right after.
  probe->message.reset(soup_message_new_from_uri("HEAD", origin));
  g_uri_unref(origin);
  // libsoup's time-out bounds connecting and every read, so a silent server costs 2 seconds.
  probe->session.reset(soup_session_new_with_options("timeout", kHttpProbeTimeoutSeconds, nullptr));
  applyRoute(probe->session.get(), route);
  // As in probeConnectivity, both pointers are taken before release() empties probe.
  SoupSession* session = probe->session.get();
  SoupMessage* message = probe->message.get();
  soup_session_send_async(session, message, G_PRIORITY_DEFAULT, nullptr,
                          guardedCallback<"Probing a web server", &onHttpResponse>,
                          probe.release());
}

// The binary search needs the table in ascending order, so a new port must go in at its place.
// 4190 is found there and gives true, 8080 gives false, and 65535 is tested apart from the table.
bool isRestrictedPort(std::int64_t port) {
  return port == 65535 ||
         std::binary_search(kRestrictedPorts.begin(), kRestrictedPorts.end(), port);
}

}  // namespace quill
