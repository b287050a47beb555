/*
 * Finds out after each load whether the page reads as an article, and reports it to the app.
 * loadFinished starts a delay, then check runs a probe script against a deadline; whichever ends
 * first reports. Both loadStarted and the destructor go through stop, which ends all three stages.
 */
#include "host/reader_availability_check.h"

#include "base/async/guarded_callback.h"
#include "base/channel/webview_events.h"
#include "host/reader_extraction.h"

namespace quill {

ReaderAvailabilityCheck::ReaderAvailabilityCheck(WebKitWebView* view, std::string tileId,
                                                 EventLoop& loop, EventSender send)
    : view_(view), tileId_(std::move(tileId)), loop_(loop), send_(std::move(send)) {}

ReaderAvailabilityCheck::~ReaderAvailabilityCheck() {
  stop();
}

void ReaderAvailabilityCheck::loadStarted() {
  stop();
  // The control goes at once when the page it was for goes.
  if (reportedAvailable_) report(false);
}

void ReaderAvailabilityCheck::loadFinished() {
  stop();
  delay_ = loop_.startTimer(kDelayAfterLoad, [this] { check(); });
}

void ReaderAvailabilityCheck::stop() {
  delay_.reset();
  deadline_.reset();
  // The evaluation's callback still arrives after this, carrying the cancelled error.
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  cancellable_.reset();
}

void ReaderAvailabilityCheck::check() {
  cancellable_.reset(g_cancellable_new());
  // A page busy in its own scripts keeps the answer back: it counts as no article.
  deadline_ = loop_.startTimer(kMostWait, [this] {
    stop();
    report(false);
  });
  const std::string& script = ReaderExtraction::probeScript();
  // Its own reference to the cancellable: the answer may come after this check has gone.
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), ReaderExtraction::kWorldName,
      "quill-reader:///probe.js", cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        guardCallback("Finding whether a page reads as an article", [&] {
          GError* rawError = nullptr;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                       result, &rawError);
          const GErrorPtr error(rawError);
          const GObjectPtr<JSCValue> held(value);
          // Must come before data is used: a cancelled check may belong to an object that is
          // already destroyed.
          if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
          auto& check = *static_cast<ReaderAvailabilityCheck*>(data);
          // The answer came in time, so the deadline must not report false after it.
          check.deadline_.reset();
          check.cancellable_.reset();
          // A failed script or a result that is not a boolean counts as no article.
          check.report(value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value));
        });
      },
      this);
}

void ReaderAvailabilityCheck::report(bool available) {
  // Remembered so that loadStarted takes back only a control that was offered.
  reportedAvailable_ = available;
  send_(ReaderAvailability::kEvent, ReaderAvailability{tileId_, available}.encode());
}

}  // namespace quill
