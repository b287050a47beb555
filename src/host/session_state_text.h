#pragma once

#include <webkit/webkit.h>

#include <cstddef>
#include <string>

namespace quill {

// A web view's back/forward list as text that travels through the channel and files, and back.
class SessionStateText {
 public:
  // Larger lists are not passed on: a page could push thousands of entries with large states.
  static constexpr std::size_t kMaxBytes = 512 * 1024;

  // Base64 of the engine's serialized state; empty when it gives none or it is too large.
  static std::string of(WebKitWebView* view);
  // Gives the view the list; false (the view unchanged) when the text is not one.
  static bool restore(WebKitWebView* view, const std::string& text);
};

}  // namespace quill
