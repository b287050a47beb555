/*
 * Keeps one undo offer at a time: showing it starts a timer, and the timer's end or an explicit
 * dismiss clears the offer and tells the listeners.
 */
#include "core/notifications/notification_manager.h"

namespace quill {

void NotificationManager::showEvictionNotification(EvictionState state) {
  if (disposed_) return;
  dismissTimer_.reset();
  evictionState_ = std::move(state);
  notifyListeners();
  dismissTimer_ = loop_.startTimer(kOfferDuration, [this] {
    dismissTimer_.reset();
    dismiss();
  });
}

void NotificationManager::dismiss() {
  dismissTimer_.reset();
  // With no offer, listeners hear nothing.
  if (!evictionState_) return;
  evictionState_.reset();
  notifyListeners();
}

void NotificationManager::dispose() {
  disposed_ = true;
  dismissTimer_.reset();
  removeAllListeners();
}

}  // namespace quill
