/*
 * Fetches the latest version text over HTTP and turns version texts into numbers that can be
 * compared. fetchLatestVersion picks the proxy route, starts a heap-allocated Fetch and suspends
 * on its Completion. onSent then checks the reply's status, and readMore and onRead take turns
 * until the stream ends, a read fails or the body grows too large. Each of these endings goes
 * through Fetch::finish, which frees the request and wakes the waiting coroutine.
 */
#include "core/app/update_source.h"

#include "base/utils/debug_log.h"
#include "core/browser/network_route.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/async/completion.h"
#include "base/async/guarded_callback.h"
#include "base/utils/gobject_ptr.h"
#include "base/utils/text.h"

namespace quill {
namespace {

using Body = std::optional<std::string>;

// Owns everything one request needs and travels through the callbacks as their raw data pointer.
// Nothing else deletes it, so each callback must either start the next step or call finish(), and
// must not touch it after finish().
struct Fetch {
  GObjectPtr<SoupSession> session;
  GObjectPtr<SoupMessage> message;
  GObjectPtr<GInputStream> stream;
  std::string body;
  Completion<Body> result;

  void finish(Body body) {
    if (session) soup_session_abort(session.get());
    // Copied out because the delete destroys the member. Resolving comes last since it may resume
    // the waiting coroutine, and by then this object must no longer be needed; `body` is a
    // parameter, so it outlives the delete.
    Completion<Body> completion = result;
    delete this;
    completion.resolve(std::move(body));
  }
};

void readMore(Fetch* fetch);

void onRead(GObject* source, GAsyncResult* asyncResult, gpointer data) {
  auto* fetch = static_cast<Fetch*>(data);
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), asyncResult, nullptr);
  if (!bytes) return fetch->finish(std::nullopt);
  gsize size = 0;
  const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  if (size > 0) fetch->body.append(chunk, size);
  g_bytes_unref(bytes);
  // Checked after each chunk, before the end of the stream is accepted: a body of exactly 65536
  // bytes passes and 65537 fails. The buffer can overshoot the limit by at most one 16 KiB chunk.
  if (fetch->body.size() > HttpLatestVersionSource::kMaxBodyBytes)
    return fetch->finish(std::nullopt);
  // An empty chunk without an error is how GIO reports the end of the stream.
  if (size == 0) return fetch->finish(std::move(fetch->body));
  readMore(fetch);
}

void readMore(Fetch* fetch) {
  g_input_stream_read_bytes_async(fetch->stream.get(), 16 * 1024, G_PRIORITY_DEFAULT, nullptr,
                                  guardedCallback<"Reading the latest version", &onRead>, fetch);
}

void onSent(GObject* source, GAsyncResult* asyncResult, gpointer data) {
  auto* fetch = static_cast<Fetch*>(data);
  fetch->stream.reset(soup_session_send_finish(SOUP_SESSION(source), asyncResult, nullptr));
  if (!fetch->stream || soup_message_get_status(fetch->message.get()) != SOUP_STATUS_OK)
    return fetch->finish(std::nullopt);
  readMore(fetch);
}

// One part: optional sign and decimal digits, or "0x" and hexadecimal digits; anything else,
// including a value beyond 64 bits, is 0. Never throws.
std::int64_t parsePart(std::string_view part) {
  part = trimWhitespace(part);
  std::int64_t value = 0;
  // std::from_chars does not accept a "0x" prefix, so it is removed first. A bare "0x" is too
  // short for this branch and becomes 0 below, because parsing stops at the "x".
  if (part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, 16);
    if (error != std::errc() || end != part.data() + part.size() || value < 0) return 0;
    return value;
  }
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, 10);
  // The whole part must be digits: "3-beta" gives 0, not 3.
  if (error != std::errc() || end != part.data() + part.size()) return 0;
  return value;
}

}  // namespace

Task<std::optional<std::string>> HttpLatestVersionSource::fetchLatestVersion(std::string url) {
  GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
  if (!uri) co_return std::nullopt;
  const ProxyRoute route = route_ ? route_() : ProxyRoute{};
  // A refused route ends the check without any request, instead of going out another way.
  if (route.kind == ProxyRoute::Kind::refused) {
    g_uri_unref(uri);
    debugLog("Update check: not asked; the default profile's proxy setting is refused");
    co_return std::nullopt;
  }
  auto* fetch = new Fetch;
  fetch->session.reset(soup_session_new());
  applyRoute(fetch->session.get(), route);
  fetch->message.reset(soup_message_new_from_uri("GET", uri));
  g_uri_unref(uri);
  // Copied before sending, because the Fetch may already be deleted when this coroutine resumes.
  Completion<Body> result = fetch->result;
  soup_session_send_async(fetch->session.get(), fetch->message.get(), G_PRIORITY_DEFAULT, nullptr,
                          guardedCallback<"Asking for the latest version", &onSent>, fetch);
  co_return co_await result;
}

// "v1.2.3" becomes 1002003, and "1.2" becomes 1002000 because missing parts count as 0. Parts
// after the third are ignored.
std::int64_t versionToNumber(const std::string& version) {
  std::string_view text = trimWhitespace(version);
  if (text.empty()) return 0;
  if (text.front() == 'v' || text.front() == 'V') text.remove_prefix(1);
  std::int64_t number = 0;
  for (int index = 0; index < 3; ++index) {
    std::string_view part;
    if (!text.empty() || index == 0) {
      const std::size_t dot = text.find('.');
      part = text.substr(0, dot);
      text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    // Clamping keeps a part from spilling into its neighbour: "1.1000.0" counts as 1.999.0, which
    // is 1999000.
    const std::int64_t value = std::clamp<std::int64_t>(parsePart(part), 0, 999);
    number = number * 1000 + value;
  }
  return number;
}

}  // namespace quill
