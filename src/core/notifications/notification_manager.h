#pragma once

#include <memory>
#include <optional>

#include "base/async/event_loop.h"
#include "base/utils/observable.h"
#include "core/notifications/eviction_state.h"

namespace quill {

// The undo offer after an eviction, shown for ten seconds.
class NotificationManager : public Observable {
 public:
  static constexpr Milliseconds kOfferDuration{10'000};

  explicit NotificationManager(EventLoop& loop) : loop_(loop) {}

  const std::optional<EvictionState>& evictionState() const { return evictionState_; }

  // A newer eviction replaces the offer and restarts the ten seconds.
  void showEvictionNotification(EvictionState state);
  void dismiss();
  void dispose();

 private:
  EventLoop& loop_;
  std::optional<EvictionState> evictionState_;
  std::unique_ptr<Timer> dismissTimer_;
  bool disposed_ = false;
};

}  // namespace quill
