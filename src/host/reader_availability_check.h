#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <string>

#include "base/async/event_loop.h"
#include "base/utils/gobject_ptr.h"
#include "host/event_sender.h"

namespace quill {

// Finds whether a tile's page looks like an article, for the reader control in its bar:
// Readability's quick check in the reader's isolated world, a moment after the page has
// loaded (never while it loads), and given up when the page takes too long to answer; each
// check tells its answer. A new load ends the check before; the page is no article until its
// own check says so.
class ReaderAvailabilityCheck {
 public:
  static constexpr Milliseconds kDelayAfterLoad{400};
  static constexpr Milliseconds kMostWait{3000};

  ReaderAvailabilityCheck(WebKitWebView* view, std::string tileId, EventLoop& loop,
                          EventSender send);
  ~ReaderAvailabilityCheck();
  ReaderAvailabilityCheck(const ReaderAvailabilityCheck&) = delete;
  ReaderAvailabilityCheck& operator=(const ReaderAvailabilityCheck&) = delete;

  void loadStarted();
  void loadFinished();

 private:
  void check();
  void stop();
  void report(bool available);

  WebKitWebView* view_;
  std::string tileId_;
  EventLoop& loop_;
  EventSender send_;
  std::unique_ptr<Timer> delay_;
  std::unique_ptr<Timer> deadline_;
  GObjectPtr<GCancellable> cancellable_;
  bool reportedAvailable_ = false;
};

}  // namespace quill
