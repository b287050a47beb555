/*
 * Runs JavaScript in a web view, either without a callback or with a reply that turns the outcome
 * into a method response. WebKit evaluates asynchronously, so the reply travels through the call
 * in a heap object that the completion callback takes back and frees. For example, the string "a"
 * answers "a", undefined answers "", and the number 42 answers a "js_error" failure.
 */
#include "host/page_script.h"

#include <jsc/jsc.h>

#include <memory>

#include "base/async/guarded_callback.h"
#include "base/utils/gobject_ptr.h"

namespace quill {

void PageScript::run(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// Returns before the script has run; the reply is called later, from WebKit's completion callback.
void PageScript::runForResult(WebKitWebView* view, const std::string& script, Reply reply) {
  struct Pending {
    Reply reply;
  };
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Owned from the first line on, so the reply is freed on each way out, the early return
        // included.
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        guardCallback("Answering with a script's result", [&] {
          GError* rawError = nullptr;
          const GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(
              WEBKIT_WEB_VIEW(source), result, &rawError));
          const GErrorPtr error(rawError);
          if (error) {
            // A promise, function or node cannot be returned: that counts as no value.
            const bool unsupported = error->domain == WEBKIT_JAVASCRIPT_ERROR &&
                                     error->code == WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT;
            pending->reply(unsupported
                               ? MethodResponse(MethodSuccess{Value("")})
                               : MethodResponse(MethodFailure{
                                     "js_error", Value(std::string(error->message)), Value()}));
            return;
          }
          // Only undefined counts as no value. A JavaScript null is a value that is not a string,
          // so it ends in the failure below.
          if (!value || jsc_value_is_undefined(value.get())) {
            pending->reply(MethodSuccess{Value("")});
          } else if (jsc_value_is_string(value.get())) {
            // The text is a copy that belongs to the caller, hence the g_free after it has gone
            // into the response.
            gchar* text = jsc_value_to_string(value.get());
            pending->reply(MethodSuccess{Value(std::string(text))});
            g_free(text);
          } else {
            pending->reply(MethodFailure{"js_error", Value("Unsupported JS result"), Value()});
          }
        });
      },
      new Pending{std::move(reply)});
}

}  // namespace quill
