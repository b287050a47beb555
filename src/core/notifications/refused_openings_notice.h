#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/async/event_loop.h"
#include "base/utils/observable.h"

namespace quill {

// Tells the user, for ten seconds, how many addresses another program handed over were not
// opened for want of a free place.
class RefusedOpeningsNotice : public Observable {
 public:
  static constexpr Milliseconds kShownFor{10'000};

  explicit RefusedOpeningsNotice(EventLoop& loop) : loop_(loop) {}

  // The sentence shown; nothing while there is no notice.
  const std::optional<std::string>& text() const { return text_; }
  // A newer refusal replaces the notice and restarts the ten seconds.
  void show(std::size_t refused);
  void dismiss();
  void dispose();

 private:
  EventLoop& loop_;
  std::optional<std::string> text_;
  std::unique_ptr<Timer> dismissTimer_;
  bool disposed_ = false;
};

}  // namespace quill
