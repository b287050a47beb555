#include "host/webview_session_state.h"

#include <memory>
#include <optional>

#include "host/normalised_uri.h"
#include "host/session_state_form_data.h"

namespace quill {
namespace {

struct SessionStateUnref {
  void operator()(WebKitWebViewSessionState* state) const {
    if (state) webkit_web_view_session_state_unref(state);
  }
};
using SessionStatePtr = std::unique_ptr<WebKitWebViewSessionState, SessionStateUnref>;

std::optional<std::string> uriOf(WebKitBackForwardListItem* item) {
  const char* uri = webkit_back_forward_list_item_get_uri(item);
  return uri ? normalisedUri(uri) : std::nullopt;
}

}  // namespace

std::string WebViewSessionState::capture(WebKitWebView* view) {
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
  const unsigned entries = list ? webkit_back_forward_list_get_length(list) : 0;
  if (entries == 0 || entries > kMaxEntries) return {};
  const SessionStatePtr state(webkit_web_view_get_session_state(view));
  if (!state) return {};
  const GBytesPtr serialized(webkit_web_view_session_state_serialize(state.get()));
  // A state whose form bodies cannot be taken out is not kept at all.
  const GBytesPtr bytes =
      serialized ? SessionStateFormData::removedFrom(serialized.get()) : nullptr;
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const guchar*>(g_bytes_get_data(bytes.get(), &size));
  if (!data || size == 0 || size > kMaxSerializedBytes) return {};
  gchar* encoded = g_base64_encode(data, size);
  std::string text = encoded;
  g_free(encoded);
  return text;
}

bool WebViewSessionState::restore(WebKitWebView* view, const std::string& state,
                                  const std::string& expectedUrl) {
  // Base64 of the largest state we write, with room for line breaks a hand copy may add.
  if (state.empty() || state.size() > kMaxSerializedBytes * 2) return false;
  gsize size = 0;
  guchar* decoded = g_base64_decode(state.c_str(), &size);
  const GBytesPtr bytes(g_bytes_new_take(decoded, size));
  if (size == 0) return false;
  // States written before bodies were left out hold them still: loading the current entry would
  // submit its form again.
  const GBytesPtr clean = SessionStateFormData::removedFrom(bytes.get());
  if (!clean) return false;
  const SessionStatePtr restored(webkit_web_view_session_state_new(clean.get()));
  if (!restored) return false;
  webkit_web_view_restore_session_state(view, restored.get());
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
  WebKitBackForwardListItem* item = webkit_back_forward_list_get_current_item(list);
  // A state whose current page is not the tile's address is stale: it would put the tile on
  // another page.
  if (!item || webkit_back_forward_list_get_length(list) > kMaxEntries ||
      uriOf(item) != normalisedUri(expectedUrl))
    return false;
  return true;
}

void WebViewSessionState::loadCurrentEntry(WebKitWebView* view) {
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
  if (WebKitBackForwardListItem* item = webkit_back_forward_list_get_current_item(list))
    webkit_web_view_go_to_back_forward_list_item(view, item);
}

}  // namespace quill
