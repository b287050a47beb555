#include "host/network_session_sync.h"

#include <utility>

#include "base/utils/gobject_ptr.h"

namespace quill {

struct NetworkSessionSync::Waiting {
  std::weak_ptr<bool> alive;
  const HostLog* log;
  std::function<void()> step;
};

void NetworkSessionSync::afterCaughtUp(WebKitNetworkSession* session, std::function<void()> step) {
  // The cookie policy is the network process's to tell: its answer comes after what went before.
  webkit_cookie_manager_get_accept_policy(webkit_network_session_get_cookie_manager(session),
                                          nullptr, &NetworkSessionSync::answered,
                                          new Waiting{alive_, &log_, std::move(step)});
}

void NetworkSessionSync::answered(GObject* cookies, GAsyncResult* result, gpointer waiting) {
  const std::unique_ptr<Waiting> done(static_cast<Waiting*>(waiting));
  GError* error = nullptr;
  webkit_cookie_manager_get_accept_policy_finish(WEBKIT_COOKIE_MANAGER(cookies), result, &error);
  const GErrorPtr failure(error);
  if (done->alive.expired()) return;
  // Without the answer the step still runs: at worst as it would have at once.
  if (failure) done->log->write("Waiting for the network process failed: %s", failure->message);
  done->step();
}

}  // namespace quill
