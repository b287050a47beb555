#pragma once

#include <webkit/webkit.h>

#include "base/async/event_loop.h"
#include "base/async/task.h"
#include "base/channel/webview_calls.h"

namespace quill {

// What the host knows of a tile's page that must not lose its view yet.
struct PageWaits {
  bool dialog = false;
  bool login = false;
  bool question = false;
};

// Whether the page may lose its view now: it plays audio, waits on the user, or holds text the
// user typed and has not sent (WebKit's editor state, then the page's fields, asked in a world of
// their own so that the page's scripts cannot answer for them).
class WakefulPage {
 public:
  // A page that does not answer by then (a busy or hung one) keeps its view.
  static constexpr Milliseconds kAnswerDeadline{2000};

  // What is known at once; none when only the page's fields can still keep it.
  static WakefulReason knownReason(WebKitWebView* view, const PageWaits& waits);
  // True when a field holds typed text, or when the page did not answer.
  static Task<bool> holdsUnsentText(WebKitWebView* view, EventLoop& loop);
};

}  // namespace quill
