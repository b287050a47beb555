/*
 * Turns a web view's session state into base64 text and back. of() serializes and encodes, and
 * answers an empty string on failure; restore() decodes, rebuilds the state and hands it to the
 * view, touching the view only after those steps succeed.
 */
#include "host/session_state_text.h"

#include <memory>

namespace quill {
namespace {

struct SessionStateUnref {
  void operator()(WebKitWebViewSessionState* state) const {
    if (state) webkit_web_view_session_state_unref(state);
  }
};
struct BytesUnref {
  void operator()(GBytes* bytes) const {
    if (bytes) g_bytes_unref(bytes);
  }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using SessionStatePtr = std::unique_ptr<WebKitWebViewSessionState, SessionStateUnref>;
using BytesPtr = std::unique_ptr<GBytes, BytesUnref>;

}  // namespace

std::string SessionStateText::of(WebKitWebView* view) {
  const SessionStatePtr state(webkit_web_view_get_session_state(view));
  if (!state) return {};
  const BytesPtr bytes(webkit_web_view_session_state_serialize(state.get()));
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const guchar*>(g_bytes_get_data(bytes.get(), &size));
  if (!data || size == 0 || size > kMaxBytes) return {};
  const std::unique_ptr<gchar, GFree> encoded(g_base64_encode(data, size));
  // The string copies the text before encoded frees it.
  return encoded.get();
}

bool SessionStateText::restore(WebKitWebView* view, const std::string& text) {
  // The largest state of() accepts, 524288 bytes, encodes to 699052 characters; this bound comes
  // to 699054.
  if (text.empty() || text.size() > kMaxBytes * 4 / 3 + 4) return false;
  gsize size = 0;
  guchar* decoded = g_base64_decode(text.c_str(), &size);
  if (!decoded || size == 0) {
    g_free(decoded);
    return false;
  }
  // Owns decoded from here on, so the later returns need no g_free.
  const BytesPtr bytes(g_bytes_new_take(decoded, size));
  // The engine checks the data and answers nothing for what it cannot read.
  const SessionStatePtr state(webkit_web_view_session_state_new(bytes.get()));
  if (!state) return false;
  webkit_web_view_restore_session_state(view, state.get());
  return true;
}

}  // namespace quill
