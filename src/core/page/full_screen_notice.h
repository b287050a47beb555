#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/async/event_loop.h"

namespace quill {

// The line over a page in full screen that says which site it is and how to leave: a page
// there has the whole screen and could draw a fake address bar. It shows for a few seconds on
// entering, and again whenever the pointer reaches the top edge.
class FullScreenNotice {
 public:
  static constexpr Milliseconds kShownFor{4000};

  FullScreenNotice(EventLoop& loop, std::function<void()> changed);

  // The page at the address has entered full screen.
  void show(const std::string& pageUrl);
  void pointerAtTopEdge();
  // Full screen has ended.
  void end();
  // Empty while hidden.
  const std::string& shownText() const { return shown_; }

  static std::string textFor(const std::string& pageUrl);

 private:
  void showFor();
  void set(std::string text);

  EventLoop& loop_;
  std::function<void()> changed_;
  // Empty outside full screen.
  std::string text_;
  std::string shown_;
  std::unique_ptr<Timer> hideTimer_;
};

}  // namespace quill
