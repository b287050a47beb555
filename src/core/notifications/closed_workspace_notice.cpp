/*
 * Holds one undo offer until it is taken, dismissed or timed out; dismissing is a take whose
 * result is dropped.
 */
#include "core/notifications/closed_workspace_notice.h"

#include "core/notifications/notification_manager.h"

namespace quill {

void ClosedWorkspaceNotice::show(ClosedWorkspace closed) {
  if (disposed_) return;
  closed_ = std::move(closed);
  notifyListeners();
  dismissTimer_ = loop_.startTimer(NotificationManager::kOfferDuration, [this] {
    dismissTimer_.reset();
    dismiss();
  });
}

std::optional<ClosedWorkspace> ClosedWorkspaceNotice::take() {
  std::optional<ClosedWorkspace> taken = std::exchange(closed_, std::nullopt);
  dismissTimer_.reset();
  // A second take finds nothing and leaves the listeners alone.
  if (taken) notifyListeners();
  return taken;
}

void ClosedWorkspaceNotice::dismiss() {
  take();
}

void ClosedWorkspaceNotice::dispose() {
  // From here on show does nothing, so no new timer starts.
  disposed_ = true;
  dismissTimer_.reset();
  removeAllListeners();
}

}  // namespace quill
