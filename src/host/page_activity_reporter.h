#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "base/channel/webview_events.h"
#include "host/event_sender.h"
#include "host/signal_connection.h"

namespace quill {

// Tells the app what a tile's bar shows of its page while it works: how far the load has come
// and whether the page plays sound (and is muted). Progress goes at most once an interval,
// always with its end, so a page that starts loads in a loop cannot flood the channel.
class PageActivityReporter {
 public:
  static constexpr Milliseconds kProgressInterval{50};

  PageActivityReporter(WebKitWebView* view, std::string tileId, EventLoop& loop, EventSender send);
  PageActivityReporter(const PageActivityReporter&) = delete;
  PageActivityReporter& operator=(const PageActivityReporter&) = delete;

  void setMuted(bool muted);

 private:
  struct Callbacks;
  void progressChanged();
  void sendProgress();
  void audioChanged();

  WebKitWebView* view_;
  std::string tileId_;
  EventLoop& loop_;
  EventSender send_;
  std::optional<LoadProgress> sentProgress_;
  std::optional<AudioState> sentAudio_;
  std::unique_ptr<Timer> progressTimer_;
  std::vector<SignalConnection> connections_;
};

}  // namespace quill
