#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <memory>

#include "host/host_log.h"

namespace quill {

// What the app hands a network session (a certificate the user accepted) goes to the engine's
// network process on a channel of its own, while a page's request gets there through the
// page's process: on a busy machine a load started at once overtakes it, and the certificate is
// refused again. This runs a step once the network process has answered a question asked after
// what was handed over, so once it has taken that in.
class NetworkSessionSync {
 public:
  explicit NetworkSessionSync(const HostLog& log) : log_(log) {}
  NetworkSessionSync(const NetworkSessionSync&) = delete;
  NetworkSessionSync& operator=(const NetworkSessionSync&) = delete;

  // Steps still waiting when this goes do not run.
  void afterCaughtUp(WebKitNetworkSession* session, std::function<void()> step);

 private:
  struct Waiting;
  static void answered(GObject* cookies, GAsyncResult* result, gpointer waiting);

  const HostLog& log_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
