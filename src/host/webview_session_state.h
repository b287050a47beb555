#pragma once

#include <webkit/webkit.h>

#include <cstddef>
#include <string>

namespace quill {

// A web view's back/forward list with each page's scroll position, as WebKit serialises it, in
// base64 text so that it crosses the channel and sits in a file as it is. A page decides how
// long its list is and what each entry holds, so both are bounded. Submitted forms' bodies are
// left out both ways.
class WebViewSessionState {
 public:
  // WebKit keeps at most this many entries itself.
  static constexpr unsigned kMaxEntries = 100;
  static constexpr std::size_t kMaxSerializedBytes = 512 * 1024;

  // The view's state; empty when its list is empty or beyond the bounds.
  static std::string capture(WebKitWebView* view);
  // Gives a new view the state's list, to load with loadCurrentEntry(). False when the text is
  // not a state or its current entry is not `expectedUrl`; the view may then hold the list, so
  // the caller starts over with another new view.
  static bool restore(WebKitWebView* view, const std::string& state,
                      const std::string& expectedUrl);
  // Loads the list's current entry (WebKit puts the page back at its scroll position).
  static void loadCurrentEntry(WebKitWebView* view);
};

}  // namespace quill
