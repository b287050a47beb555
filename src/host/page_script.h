#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "base/channel/method_channel.h"

namespace quill {

// Scripts the app runs in a tile's page.
class PageScript {
 public:
  using Reply = std::function<void(MethodResponse response)>;

  // Without waiting for the script, nor minding its result.
  static void run(WebKitWebView* view, const std::string& script);
  // Answers with the script's result: a string as it is, "" for no value (undefined, or one that
  // cannot be returned: a promise, a function, a node), a failure for a script error or a value
  // of any other kind.
  static void runForResult(WebKitWebView* view, const std::string& script, Reply reply);
};

}  // namespace quill
