/*
 * Reports a web view's load progress and sound to an event sender, as whole states tagged with the
 * tile id. Property notifications enter through the static callbacks; each state is read afresh
 * from the view and dropped if it equals the last one sent.
 */
#include "host/page_activity_reporter.h"

#include "base/async/guarded_callback.h"

namespace quill {

struct PageActivityReporter::Callbacks {
  static void progress(WebKitWebView*, GParamSpec*, gpointer data) {
    static_cast<PageActivityReporter*>(data)->progressChanged();
  }
  static void audio(WebKitWebView*, GParamSpec*, gpointer data) {
    static_cast<PageActivityReporter*>(data)->audioChanged();
  }
};

PageActivityReporter::PageActivityReporter(WebKitWebView* view, std::string tileId, EventLoop& loop,
                                           EventSender send)
    : view_(view), tileId_(std::move(tileId)), loop_(loop), send_(std::move(send)) {
  // Keeps each handler with its view in connections_.
  auto keep = [this](gulong handlerId) { connections_.emplace_back(view_, handlerId); };
  keep(connectGuarded<"Reporting a page's load progress", &Callbacks::progress>(
      view_, "notify::estimated-load-progress", this));
  keep(connectGuarded<"Reporting a page's load progress", &Callbacks::progress>(
      view_, "notify::is-loading", this));
  keep(connectGuarded<"Reporting a page's sound", &Callbacks::audio>(
      view_, "notify::is-playing-audio", this));
  keep(connectGuarded<"Reporting a page's sound", &Callbacks::audio>(view_, "notify::is-muted",
                                                                     this));
}

// Sends nothing itself: the change of is-muted comes back through audioChanged().
void PageActivityReporter::setMuted(bool muted) {
  webkit_web_view_set_is_muted(view_, muted);
}

void PageActivityReporter::progressChanged() {
  // The end of a load goes at once: the bar's line must not linger.
  if (!webkit_web_view_is_loading(view_)) {
    progressTimer_.reset();
    sendProgress();
    return;
  }
  // While the timer runs, further notifications are absorbed. The first goes out at once, and the
  // timer then sends whatever value the view has by that time, so the latest progress isn't lost.
  if (progressTimer_) return;
  sendProgress();
  progressTimer_ = loop_.startTimer(kProgressInterval, [this] {
    progressTimer_.reset();
    sendProgress();
  });
}

void PageActivityReporter::sendProgress() {
  const LoadProgress progress{tileId_, webkit_web_view_get_estimated_load_progress(view_),
                              webkit_web_view_is_loading(view_) != FALSE};
  // Two properties lead here, and the timer may fire with nothing new, so repeats are filtered
  // out.
  if (sentProgress_ == progress) return;
  sentProgress_ = progress;
  send_(LoadProgress::kEvent, progress.encode());
}

void PageActivityReporter::audioChanged() {
  const AudioState state{tileId_, webkit_web_view_is_playing_audio(view_) != FALSE,
                         webkit_web_view_get_is_muted(view_) != FALSE};
  if (sentAudio_ == state) return;
  sentAudio_ = state;
  send_(AudioState::kEvent, state.encode());
}

}  // namespace quill
