#pragma once

#include <memory>
#include <string>

#include "base/async/event_loop.h"
#include "host/event_sender.h"

namespace quill {

// Tells the app a tile's page title and the link under the pointer, cut to a bounded length and
// at most once an interval: a page that rewrites its title in a loop must not flood the channel.
class PageTextReporter {
 public:
  static constexpr std::size_t kMaxPageTextBytes = 4096;
  static constexpr Milliseconds kInterval{50};

  PageTextReporter(std::string tileId, EventLoop& loop, EventSender send)
      : tileId_(std::move(tileId)), loop_(loop), send_(std::move(send)) {}
  PageTextReporter(const PageTextReporter&) = delete;
  PageTextReporter& operator=(const PageTextReporter&) = delete;

  void titleChanged(const char* title);
  // Nothing: the pointer left the link.
  void hoveredLinkChanged(const char* url);

 private:
  void schedule();
  void send();

  std::string tileId_;
  EventLoop& loop_;
  EventSender send_;
  // The texts, and what the app last heard of them.
  std::string title_;
  std::string sentTitle_;
  std::string hoveredLink_;
  std::string sentHoveredLink_;
  std::unique_ptr<Timer> timer_;
};

}  // namespace quill
